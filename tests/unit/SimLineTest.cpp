// The in-process emulated port's line: bytes cross at the baud rate, the
// adapter holds CTS off while it programs, and a device can vanish; all in
// virtual time, with the writer blocking the loop as the upgrade does.
#include <gtest/gtest.h>

#include "platform/VirtualLoop.h"
#include "sim/SimPort.h"
#include "support/SRecords.h"

namespace isdnta::sim {
namespace {

// S0 (18 characters), three S1 of 16 bytes (42 each) and S9 (10), each with
// its CR: 19 + 3 * 43 + 11 = 159 bytes.
std::string firmware() {
    std::string file = test::srecordFile(test::testImage(48));
    std::string out;
    for (char c : file)
        if (c != '\n')
            out += c;
    return out;
}

class SimLine : public testing::Test {
  protected:
    PortConnection& open(const std::string& words) {
        AdapterOptions o;
        std::string why;
        EXPECT_TRUE(parseAdapterOptions(words, o, &why)) << why;
        adapter = &ports.add(1, o);
        conn = ports.open(1, [this](std::string b) { heard.push_back({loop.now(), b}); });
        return *conn;
    }
    // Everything received by now, and when the last of it came.
    std::string heardText() const {
        std::string out;
        for (const auto& h : heard)
            out += h.second;
        return out;
    }
    Millis lastHeardAt() const { return heard.empty() ? -1 : heard.back().first; }
    // Lets the dollar answer come, then starts afresh at a round time.
    void startTransfer() {
        conn->write("ATUPG\r");
        loop.runFor(100);
        ASSERT_TRUE(adapter->inFirmwarePhase());
        heard.clear();
    }

    VirtualLoop loop;
    SimPorts ports{loop};
    Adapter* adapter = nullptr;
    std::unique_ptr<PortConnection> conn;
    std::vector<std::pair<Millis, std::string>> heard;
};

// 115200 baud carries 11.52 bytes a millisecond: 45 bytes take 3.9 ms.
TEST_F(SimLine, BytesCrossAtTheBaudRate) {
    PortConnection& c = open("baud=115200");
    const std::string line = "AT" + std::string(42, 'X') + "\r";
    c.write(line);
    for (const auto& [at, left] :
         std::vector<std::pair<Millis, int>>{{0, 45}, {1, 34}, {2, 22}, {3, 11}, {4, 0}}) {
        loop.sleep(at - loop.now());
        EXPECT_EQ(c.outQueue(), left) << at;
    }
    loop.runFor(0);
    EXPECT_EQ(adapter->commands().size(), 1u);
    // Echoed as it arrives, from 1 ms on; the answer 20 ms after the CR.
    loop.runFor(20);
    EXPECT_EQ(heardText(), line + "\r\nERROR\r\n");
    EXPECT_EQ(heard.front().first, 21);
    EXPECT_EQ(lastHeardAt(), 24);
}

TEST_F(SimLine, WritesQueueBehindEachOtherAndNotBehindIdleTime) {
    PortConnection& c = open("baud=115200");
    const std::string line(45, 'x');
    c.write(line);
    c.write(line);
    EXPECT_EQ(c.outQueue(), 90);
    loop.sleep(7);
    EXPECT_EQ(c.outQueue(), 10);
    loop.sleep(1);
    EXPECT_EQ(c.outQueue(), 0);
    loop.sleep(2);
    c.write(line);
    EXPECT_EQ(c.outQueue(), 45);
    loop.sleep(4);
    EXPECT_EQ(c.outQueue(), 0);
}

struct HoldCase {
    const char* knobs;
    std::vector<std::pair<Millis, int>> outQueue;  // after the write
    Millis promptAt;                               // the "<Y/N>" answer
};

void PrintTo(const HoldCase& c, std::ostream* os) {
    *os << c.knobs;
}

class HoldOff : public SimLine, public testing::WithParamInterface<HoldCase> {};

// The writer blocks the loop for the whole file and a little longer, as the
// upgrade does: the queue still empties on time, and the answer comes the
// programming time after the arrival of the termination record.
TEST_P(HoldOff, StallsTheLineAfterEveryNFirmwareLines) {
    const HoldCase& c = GetParam();
    open(c.knobs);
    startTransfer();
    const Millis t0 = loop.now();
    ASSERT_EQ(firmware().size(), 159u);
    conn->write(firmware());
    for (const auto& [at, left] : c.outQueue) {
        loop.sleep(t0 + at - loop.now());
        EXPECT_EQ(conn->outQueue(), left) << at;
    }
    loop.runFor(0);
    EXPECT_EQ(adapter->firmwareLines(), 5);
    loop.runFor(t0 + c.promptAt - 1 - loop.now());
    EXPECT_EQ(heardText(), "");
    loop.runFor(1);
    EXPECT_EQ(heardText(), "\r\nProgramming done. Keep settings <Y/N>?\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, HoldOff,
    testing::Values(
        // Lines 1-2 (62 bytes) at once, 3-4 (86) after 50 ms, 5 (11) after 100.
        HoldCase{
            "dollar,hold=2/50", {{0, 97}, {49, 97}, {50, 11}, {99, 11}, {100, 0}, {110, 0}}, 4100},
        // The same at 115200 baud: 62 bytes, 50 ms, 86 bytes, 50 ms, 11 bytes.
        HoldCase{"dollar,hold=2/50,baud=115200",
                 {{0, 159}, {5, 102}, {6, 97}, {55, 97}, {56, 90}, {113, 10}, {114, 0}, {125, 0}},
                 4114},
        HoldCase{"dollar,hold=0/50", {{0, 0}}, 4000},
        HoldCase{"dollar,hold=2/0,program=20", {{0, 0}}, 20}));

// Gone after the third line: the rest of the write and all later writes are
// dropped, nothing more is answered, and the port does not open again.
TEST_F(SimLine, VanishedDeviceTakesNothingMore) {
    open("dollar,vanish=3,baud=115200");
    startTransfer();
    conn->write(firmware());
    EXPECT_EQ(conn->outQueue(), 19 + 43 + 43);
    loop.sleep(9);
    EXPECT_EQ(conn->outQueue(), 2);
    loop.sleep(1);
    EXPECT_EQ(conn->outQueue(), 0);
    conn->write("AT\r");
    EXPECT_EQ(conn->outQueue(), 0);
    loop.runFor(1000);
    EXPECT_TRUE(adapter->vanished());
    EXPECT_EQ(adapter->firmwareLines(), 3);
    EXPECT_EQ(heardText(), "");
    conn.reset();
    EXPECT_EQ(ports.open(1, [](std::string) {}), nullptr);
}

// Closing the port loses what is still on its way, so the device never got
// the line it would vanish after; what had crossed did arrive.
TEST_F(SimLine, ClosingBeforeTheLastLineCrossesKeepsTheDevice) {
    open("dollar,vanish=3,baud=115200");
    startTransfer();
    conn->write(firmware());
    loop.sleep(5);  // 57 bytes across: line 1 and part of line 2
    conn.reset();
    EXPECT_FALSE(adapter->vanished());
    EXPECT_EQ(adapter->firmwareLines(), 1);
    EXPECT_NE(ports.open(1, [](std::string) {}), nullptr);
}

}  // namespace
}  // namespace isdnta::sim
