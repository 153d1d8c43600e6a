// Comm: a purge drops what is already on its way to the form, and a lost
// device takes no more bytes.
#include <gtest/gtest.h>

#include "platform/Comm.h"
#include "platform/VirtualLoop.h"

namespace isdnta {
namespace {

// A driver whose received bytes are handed in by the test, as a reader
// thread would: the sink posts them, they are delivered when the loop runs.
struct HandPorts : PortProvider {
    struct Conn : PortConnection {
        explicit Conn(HandPorts& p) : ports(p) {}
        void write(std::string_view b) override { ports.written += b; }
        void purgeRx() override { ++ports.purges; }
        int outQueue() const override { return 0; }
        void onHangUp(HangUp fn) override { ports.hangUp = std::move(fn); }
        bool hungUp() const override { return ports.lost; }
        HandPorts& ports;
    };
    std::unique_ptr<PortConnection> open(int, Sink s) override {
        sink = std::move(s);
        return std::make_unique<Conn>(*this);
    }
    Sink sink;
    PortConnection::HangUp hangUp;
    std::string written;
    int purges = 0;
    bool lost = false;
};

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
