// Comm: a purge drops what is already on its way to the form, and a lost
// device takes no more bytes.
#include <gtest/gtest.h>

#include "platform/Comm.h"
#include "platform/VirtualLoop.h"
#include "support/HandPorts.h"

namespace isdnta {
namespace {

using test::HandPorts;

struct CommPurge : testing::Test {
    CommPurge() : comm(loop, ports) {
        comm.setOnReceiveData("h", [this](const std::uint8_t* b, std::uint16_t n) {
            got.append(reinterpret_cast<const char*>(b), n);
        });
        comm.addObserver([this](PortEvent e, int, std::string_view b) {
            if (e == PortEvent::HangUp)
                hangUps.emplace_back(b);
        });
        comm.setPort(1);
        EXPECT_TRUE(comm.CommOpen());
    }
    VirtualLoop loop;
    HandPorts ports;
    Comm comm;
    std::string got;
    std::vector<std::string> hangUps;
};

// What arrived before the purge, also what waits in the queue to the main
// thread, is dropped; what arrives after it is delivered.
TEST_F(CommPurge, DropsBlocksOnTheirWayAndKeepsLaterOnes) {
    ports.sink("Bad record 10: checksum. Retry <Y/N>?\r\n");
    comm.CommPurgeRx();
    EXPECT_EQ(ports.purges, 1);
    ports.sink("Programming done. Another file <Y/N>?\r\n");
    loop.runFor(10);
    EXPECT_EQ(got, "Programming done. Another file <Y/N>?\r\n");
}

// A lost device: told once on the main thread, writes after it neither
// reach the driver nor count as sent.
TEST_F(CommPurge, ALostDeviceTakesNoMoreBytes) {
    int told = 0;
    comm.setOnHangUp([&](const std::string&) { ++told; });
    int tx = 0;
    comm.addObserver([&](PortEvent e, int, std::string_view) { tx += e == PortEvent::Tx; });
    comm.CommWrite("S1\r", 3);
    ports.lost = true;
    ports.hangUp("the device hung up or was unplugged");
    comm.CommWrite("S2\r", 3);
    EXPECT_TRUE(comm.hungUp());
    EXPECT_EQ(ports.written, "S1\r");
    EXPECT_EQ(tx, 1);
    EXPECT_EQ(told, 0);  // not inside the driver's thread
    loop.runFor(1);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(hangUps, (std::vector<std::string>{"the device hung up or was unplugged"}));
}

// A hang-up reported for a port that has since closed reaches nobody.
TEST_F(CommPurge, AHangUpOfAClosedPortIsDropped) {
    int told = 0;
    comm.setOnHangUp([&](const std::string&) { ++told; });
    ports.hangUp("gone");
    comm.CommClose();
    loop.runFor(1);
    EXPECT_EQ(told, 0);
}

}  // namespace
}  // namespace isdnta
