// The in-process emulated port's line: bytes cross at the baud rate, the
// adapter holds CTS off while it programs, and a device can vanish; all in
// virtual time, with the writer blocking the loop as the upgrade does.
#include <gtest/gtest.h>

#include "platform/Comm.h"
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

class SimLineHoldOff : public SimLine, public testing::WithParamInterface<HoldCase> {};

// The writer blocks the loop for the whole file and a little longer, as the
// upgrade does: the queue still empties on time, and the answer comes the
// programming time after the arrival of the termination record.
TEST_P(SimLineHoldOff, StallsTheLineAfterEveryNFirmwareLines) {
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
    EXPECT_EQ(heardText(), "\r\nProgramming done. Another file <Y/N>?\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimLineHoldOff,
    testing::Values(
        // Lines 1-2 (62 bytes) at once, 3-4 (86) after 50 ms, 5 (11) after 100.
        // A long programming time: the answer is not due while the queue is looked at.
        HoldCase{"dollar,hold=2/50,program=4000",
                 {{0, 97}, {49, 97}, {50, 11}, {99, 11}, {100, 0}, {110, 0}},
                 4100},
        // The same at 115200 baud: 62 bytes, 50 ms, 86 bytes, 50 ms, 11 bytes.
        HoldCase{"dollar,hold=2/50,baud=115200,program=4000",
                 {{0, 159}, {5, 102}, {6, 97}, {55, 97}, {56, 90}, {113, 10}, {114, 0}, {125, 0}},
                 4114},
        HoldCase{"dollar,hold=0/50", {{0, 0}}, 20},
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
// the line it would vanish after; what had crossed did arrive. No hang-up is
// told of a port that is gone.
TEST_F(SimLine, ClosingBeforeTheLastLineCrossesKeepsTheDevice) {
    open("dollar,vanish=3,baud=115200");
    int hangUps = 0;
    conn->onHangUp([&](std::string) { ++hangUps; });
    startTransfer();
    conn->write(firmware());
    loop.sleep(5);  // 57 bytes across: line 1 and part of line 2
    conn.reset();
    loop.runFor(1000);
    EXPECT_EQ(hangUps, 0);
    EXPECT_FALSE(adapter->vanished());
    EXPECT_EQ(adapter->firmwareLines(), 1);
    EXPECT_NE(ports.open(1, [](std::string) {}), nullptr);
}

struct HangUpCase {
    const char* knobs;
    std::string before;  // written and answered first
    std::string bytes;   // written at once; the device vanishes in them
    Millis goneAt;       // after the write: the vanishing bytes' arrival
};

void PrintTo(const HangUpCase& c, std::ostream* os) {
    *os << c.knobs;
}

class SimLineHangUpAt : public SimLine, public testing::WithParamInterface<HangUpCase> {
  protected:
    // Writes the case's bytes; returns when they were written.
    Millis begin() {
        const HangUpCase& c = GetParam();
        open(c.knobs);
        conn->onHangUp([this](std::string why) { told.push_back({loop.now(), why}); });
        conn->write(c.before);
        loop.runFor(100);
        const Millis t0 = loop.now();
        conn->write(c.bytes);
        return t0;
    }
    std::vector<std::pair<Millis, std::string>> told;
};

// The writer blocks the loop (as the transfer does): the hang-up shows from
// the arrival of the vanishing bytes on all the same, and is told once the
// loop runs.
TEST_P(SimLineHangUpAt, ShowsAtTheArrivalInABlockedLoop) {
    const Millis t0 = begin();
    for (Millis t = 0; t <= GetParam().goneAt + 1; ++t) {
        loop.sleep(t0 + t - loop.now());
        EXPECT_EQ(conn->hungUp(), t >= GetParam().goneAt) << t;
    }
    EXPECT_TRUE(told.empty());
    loop.runFor(1000);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].second, "the device vanished");
}

TEST_P(SimLineHangUpAt, IsToldOnceAtTheArrival) {
    const Millis t0 = begin();
    for (Millis t = 0; t <= GetParam().goneAt + 1; ++t) {
        loop.runFor(t0 + t - loop.now());
        EXPECT_EQ(conn->hungUp(), t >= GetParam().goneAt) << t;
    }
    loop.runFor(1000);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, t0 + GetParam().goneAt);
    EXPECT_TRUE(adapter->vanished());
}

INSTANTIATE_TEST_SUITE_P(Table, SimLineHangUpAt,
                         testing::Values(
                             // Lines 1 to 3 (105 bytes) cross in 9.1 ms.
                             HangUpCase{"dollar,vanish=3,baud=115200", "ATUPG\r", firmware(), 10},
                             HangUpCase{"dollar,vanish=3", "ATUPG\r", firmware(), 0},
                             // Line 2 after 50 ms, line 3 after 100.
                             HangUpCase{"dollar,vanish=3,hold=1/50", "ATUPG\r", firmware(), 100},
                             HangUpCase{"dollar,vanish=0", "", "ATUPG\r", 0},
                             HangUpCase{"vanishon=ATI3", "ATI0\r", "ATI3\r", 0},
                             // 5 bytes at 960 a second: 5.2 ms.
                             HangUpCase{"vanishon=ATI3,baud=9600", "ATI0\r", "ATI3\rATI0\r", 6}));

// A function given after the loss is called at once, and only then.
TEST_F(SimLine, HangUpToldAtOnceToALateListener) {
    open("vanishon=AT");
    conn->write("AT\r");
    loop.runFor(100);
    ASSERT_TRUE(conn->hungUp());
    std::vector<Millis> told;
    conn->onHangUp([&](std::string) { told.push_back(loop.now()); });
    EXPECT_EQ(told, std::vector<Millis>{100});
    loop.runFor(1000);
    EXPECT_EQ(told.size(), 1u);
}

// Comm on the emulated port, as the form has it, without the form: what the
// receive handler gets, and when.
class SimLineComm : public testing::Test {
  protected:
    void open(const std::string& words) {
        AdapterOptions o;
        std::string why;
        ASSERT_TRUE(parseAdapterOptions(words, o, &why)) << why;
        adapter = &ports.add(1, o);
        comm.setPort(1);
        ASSERT_TRUE(comm.CommOpen());
        comm.setOnReceiveData("test", [this](const std::uint8_t* b, std::uint16_t n) {
            got.push_back({loop.now(), std::string(reinterpret_cast<const char*>(b), n)});
        });
        comm.addObserver([this](PortEvent e, int, std::string_view) {
            if (e == PortEvent::HangUp)
                hangUps.push_back(loop.now());
        });
    }
    void write(const std::string& bytes) {
        comm.CommWrite(bytes.data(), static_cast<std::uint16_t>(bytes.size()));
    }
    std::string gotText() const {
        std::string out;
        for (const auto& g : got)
            out += g.second;
        return out;
    }

    VirtualLoop loop;
    SimPorts ports{loop};
    Comm comm{loop, ports};
    Adapter* adapter = nullptr;
    std::vector<std::pair<Millis, std::string>> got;
    std::vector<Millis> hangUps;
};

struct PurgeCase {
    const char* what;
    const char* knobs;
    std::vector<std::pair<Millis, std::string>> writes;  // at, in a blocked loop
    Millis purgeAt;
    std::vector<std::pair<Millis, std::string>> got;
};

void PrintTo(const PurgeCase& c, std::ostream* os) {
    *os << c.what;
}

class SimLinePurge : public SimLineComm, public testing::WithParamInterface<PurgeCase> {};

// A purge drops what the driver holds by then: replies due at or before it,
// also those the adapter had not worked out yet because the loop was blocked.
TEST_P(SimLinePurge, DropsRepliesDueByThenAndKeepsLaterOnes) {
    const PurgeCase& c = GetParam();
    open(c.knobs);
    for (const auto& [at, bytes] : c.writes) {
        loop.sleep(at - loop.now());
        write(bytes);
    }
    loop.sleep(c.purgeAt - loop.now());
    comm.CommPurgeRx();
    loop.runFor(1000);
    EXPECT_EQ(got, c.got);
    EXPECT_EQ(adapter->commands().size(), c.writes.size()) << "every line was heard";
}

const std::string kOkAfter = "\r\r\nOK\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, SimLinePurge,
    testing::Values(
        PurgeCase{"dueBefore", "", {{0, "ATE1\r"}, {10, "AT\r"}}, 25, {{30, "AT" + kOkAfter}}},
        PurgeCase{"dueAt", "", {{0, "ATE1\r"}, {10, "AT\r"}}, 20, {{30, "AT" + kOkAfter}}},
        PurgeCase{"dueAfter",
                  "",
                  {{0, "ATE1\r"}, {10, "AT\r"}},
                  19,
                  {{20, "ATE1" + kOkAfter}, {30, "AT" + kOkAfter}}},
        // 3 bytes at 1200 baud, across at 9, 17 and 25 ms, each echoed 20 ms
        // later, the answer with the CR's echo. The loop did not run
        // meanwhile, so only the purge hands them to the adapter.
        PurgeCase{"unheardYetDueBefore", "baud=1200", {{0, "AT\r"}}, 50, {}},
        PurgeCase{"unheardYetDueAfter", "baud=1200", {{0, "AT\r"}}, 40, {{45, kOkAfter}}},
        // Deliveries of 4 bytes, 10 ms apart, from 20 ms on.
        PurgeCase{"partOfAReply", "chunk=4,gap=10", {{0, "AT\r"}}, 30, {{40, "\n"}}}),
    [](const auto& p) { return std::string(p.param.what); });

class SimLineHeldInTheTransfer : public SimLineComm,
                                 public testing::WithParamInterface<const char*> {};

// The transfer as the form runs it: deliveries held, a purge after every
// line, a look at what was held before each line and after the final pause.
// Every word the adapter says, its question about a bad record and its
// verdict, reaches the one who looks, whenever it is due and however it is
// split, and none reaches the handler; what is released afterwards does.
TEST_P(SimLineHeldInTheTransfer, EveryWordReachesTheTakerAndNoneTheHandler) {
    open(std::string("dollar,retry,") + GetParam());
    write("ATUPG\r");
    loop.runFor(100);
    got.clear();
    comm.holdDeliveries();
    std::string file = firmware();
    file.insert(19 + 43, "S1077AF00A0A0D006E\r");  // bad, as line 3
    std::string heard;
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t end = file.find('\r', at);
        loop.sleep(4);
        heard += comm.takeHeld();
        write(file.substr(at, end - at));
        write("\r");
        comm.CommPurgeRx();
        at = end + 1;
    }
    ASSERT_TRUE(comm.CommWaitSent(10000));
    loop.sleep(3000);
    heard += comm.takeHeld();
    loop.runFor(100);
    EXPECT_EQ(got.size(), 0u) << gotText();
    EXPECT_EQ(adapter->badRecords(), 1);
    EXPECT_EQ(heard,
              "\r\nBad record 3: checksum. Retry <Y/N>?\r\n\r\nUpgrade failed: 1 bad records\r\n");
    comm.releaseHeld("held");
    write("AT\r");
    loop.runFor(1000);
    EXPECT_EQ(gotText(), "held" + std::string("AT\r\r\nOK\r\n"));
}

INSTANTIATE_TEST_SUITE_P(Line, SimLineHeldInTheTransfer,
                         testing::Values("", "baud=115200", "chunk=5,gap=1", "delay=0,program=2900",
                                         "program=2999"));

// Comm hears of the loss once, at its time, while the port stays open.
TEST_F(SimLineComm, ReportsAVanishedDeviceAsAHangUp) {
    open("dollar,vanish=2,baud=115200");
    write("ATUPG\r");
    loop.runFor(100);
    write(firmware());
    loop.sleep(5);  // lines 1 and 2 (62 bytes) take 5.4 ms
    EXPECT_FALSE(comm.hungUp());
    loop.sleep(1);
    EXPECT_TRUE(comm.hungUp());
    loop.runFor(1000);
    EXPECT_EQ(hangUps, std::vector<Millis>{106});
    EXPECT_TRUE(comm.isOpen());
}

}  // namespace
}  // namespace isdnta::sim
