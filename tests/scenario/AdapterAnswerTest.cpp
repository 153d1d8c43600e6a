// What the adapter says during and after the transfer, in virtual time: its
// answer to the last record counts whenever it comes (at once, during the
// pause after the file, or later within the step), from a quiet adapter, one
// that acknowledges each record and one that echoes each line; a failure it
// reports during the transfer stops the sending at the line in hand, and one
// in its answer to the last record fails the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/FrontPorts.h"
#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

const char* const kFile = "/fw/new.abs";
const std::string kThankYou = english(msg::UpgradeDone);
const std::string kOver = english(msg::UpgradeSent);
// 98 data records: 100 lines with the header and the termination record.
constexpr std::size_t kImageBytes = 98 * 16;
constexpr int kLines = 100;

struct Outcome {
    std::string status;
    Millis length = 0;  // from the click to the run's end
    bool upgraded = false;
    bool imageExact = false;
    bool noSent = false;  // "N" answered the adapter's question
};

// One upgrade of COM3 without a scan.
struct Upgrade {
    // Upgrades with a file of kLines lines, `bad` a line whose checksum is
    // wrong (0: none), answering Yes to the question about it.
    TForm1& start(const std::string& knobs, int bad = 0) {
        sim::AdapterOptions o;
        std::string why;
        EXPECT_TRUE(knobs.empty() || sim::parseAdapterOptions(knobs, o, &why)) << why;
        image = testImage(kImageBytes);
        std::string text = srecordFile(image);
        if (bad > 0) {
            text = withBadChecksum(text, bad);
            rig.dialogs.answers = {true};
        }
        rig.system.put(kFile, text);
        adapter = &rig.ports.add(3, o);
        rig.provider = &saying;
        f = &rig.readyToUpgrade(kFile);
        return *f;
    }
    Outcome run() {
        rig.portLog.clear();
        const Millis t0 = rig.loop.now();
        f->UPGRADE.userClick();
        EXPECT_TRUE(rig.loop.runUntil([&] { return !f->upgradeRunning(); }, 600000));
        Outcome out;
        out.status = f->Panel14.Text();
        out.length = rig.loop.now() - t0;
        out.upgraded = adapter->upgraded();
        out.imageExact = adapter->flatImage() == image;
        const auto& cmds = adapter->commands();
        out.noSent = std::find(cmds.begin(), cmds.end(), "N") != cmds.end();
        return out;
    }
    // When the file's last line (its CR) was handed to the port.
    Millis lastLineAt() const {
        Millis at = -1;
        int lines = 0;
        for (const auto& r : rig.events(PortEvent::Tx))
            if (r.bytes == "\r" && ++lines == kLines)
                at = r.at;
        return at;
    }
    // Firmware lines handed to the port.
    int linesSent() const {
        int n = 0;
        for (const auto& r : rig.events(PortEvent::Tx))
            n += r.bytes == "\r";
        return n;
    }
    bool shown(const std::string& text) const {
        for (const ChangeRecord& c : rig.texts("Panel14"))
            if (c.text == text)
                return true;
        return false;
    }

    Rig rig;
    // The emulated adapter on COM3, and words of the test's own on its line.
    FrontPorts saying{rig.ports};
    sim::Adapter* adapter = nullptr;
    TForm1* f = nullptr;
    std::vector<std::uint8_t> image;
};

// The run as it always was: the length of a good run with an adapter that
// programs for 4 s and says nothing during the transfer.
Millis goodRunLength() {
    static const Millis length = [] {
        Upgrade u;
        u.start("program=4000");
        return u.run().length;
    }();
    return length;
}

struct AnswerCase {
    Millis after;      // from the last record's arrival to its answer
    const char* kind;  // the adapter's manner during the transfer
};

class AdapterAnswerToTheLastRecord : public testing::TestWithParam<AnswerCase>, public Upgrade {};

// Whenever the answer comes, up to the step's own time, the run ends well,
// "N" answers the question, the image is exact and the run takes as long as
// ever.
TEST_P(AdapterAnswerToTheLastRecord, CountsWheneverItComes) {
    const AnswerCase& c = GetParam();
    std::string knobs = "program=" + std::to_string(c.after);
    if (*c.kind)
        knobs += std::string(",") + c.kind;
    start(knobs);
    const Outcome out = run();
    EXPECT_EQ(out.status, kThankYou);
    EXPECT_TRUE(out.upgraded);
    EXPECT_TRUE(out.imageExact);
    EXPECT_TRUE(out.noSent);
    EXPECT_EQ(out.length, goodRunLength());
    EXPECT_EQ(f->Panel9.Text(), adapter->options().newVersionLine);
}

std::vector<AnswerCase> answerCases() {
    std::vector<AnswerCase> out;
    for (const char* kind : {"", "ack=.", "ack=OK", "echofw"})
        for (Millis after : {0, 20, 200, 1500, 2900, 3000, 3100, 4000, 11000})
            out.push_back({after, kind});
    return out;
}

std::string answerName(const testing::TestParamInfo<AnswerCase>& p) {
    const std::string k = p.param.kind;
    const std::string kind = k.empty()       ? "Quiet"
                             : k == "ack=."  ? "Dotting"
                             : k == "ack=OK" ? "Oking"
                                             : "Echoing";
    return kind + "After" + std::to_string(p.param.after) + "ms";
}

INSTANTIATE_TEST_SUITE_P(Table, AdapterAnswerToTheLastRecord, testing::ValuesIn(answerCases()),
                         answerName);

struct FailureCase {
    const char* name;
    const char* knobs;
    int bad;            // a line with a wrong checksum, or 0
    const char* words;  // the adapter's, as the run shows them
    int failedAt;       // the line it names, 0 for the last record
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class AdapterAnswerFailure : public testing::TestWithParam<FailureCase>, public Upgrade {};

// A failure during the transfer stops the sending within a second of its
// arrival, at the line in hand; one in the answer to the last record fails
// the run too. Either way the status line and the box give the line and the
// adapter's words, "Upgrade over" is never shown, nothing thanks, and the
// port is closed.
TEST_P(AdapterAnswerFailure, StopsTheRunWithTheAdaptersWords) {
    const FailureCase& c = GetParam();
    start(c.knobs, c.bad);
    const Outcome out = run();
    const int sent = linesSent();
    const int line = c.failedAt == 0 ? kLines : sent;
    const std::string status = formatEntry(english(msg::RefusedAtLine), line, kLines, c.words);
    EXPECT_EQ(out.status, status);
    EXPECT_FALSE(out.noSent);
    EXPECT_FALSE(shown(kThankYou));
    EXPECT_EQ(shown(kOver), c.failedAt == 0);
    ASSERT_FALSE(rig.dialogs.shown.empty());
    EXPECT_EQ(rig.dialogs.shown.back().kind, DialogKind::Error);
    EXPECT_EQ(rig.dialogs.shown.back().text, status + "\r" + english(msg::ErasedWhatNow));
    EXPECT_EQ(f->Panel14.Hint(), formatEntry(english(msg::StepReason), "SEND3", c.words));
    EXPECT_FALSE(f->Comm1.isOpen());
    EXPECT_FALSE(f->upgradeRunning());
    if (c.failedAt == 0) {
        EXPECT_EQ(sent, kLines);
        return;
    }
    EXPECT_FALSE(out.upgraded);
    // Its words reached the form a reply delay after that line's arrival:
    // no line goes out a second later than that.
    std::vector<Millis> lineAt;
    for (const auto& r : rig.events(PortEvent::Tx))
        if (r.bytes == "\r")
            lineAt.push_back(r.at);
    const Millis said =
        lineAt[static_cast<std::size_t>(c.failedAt - 1)] + adapter->options().replyDelay;
    EXPECT_LT(sent, kLines);
    EXPECT_LE(lineAt.back(), said + 1000);
    const auto notes = rig.events(PortEvent::Note);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back().bytes, "upgrade stopped after line " + std::to_string(sent) + "/" +
                                      std::to_string(kLines) + ", the adapter said: \"" + c.words +
                                      "\"");
}

const FailureCase kFailures[] = {
    {"ErrorAtRecord50", "errorat=50", 0, "ERROR", 50},
    {"BadRecord50", "", 50, "Bad record 50: checksum", 50},
    {"BadRecord50WithRetry", "retry", 50, "Bad record 50: checksum. Retry <Y/N>?", 50},
    {"QuestionAtRecord50", "sayat=50/Flash write failed. Continue <Y/N>?", 0,
     "Flash write failed. Continue <Y/N>?", 50},
    {"BusyAtRecord50", "sayat=50/BUSY", 0, "BUSY", 50},
    // Its words come in pieces, and late: they are shown whole.
    {"ErrorAtRecord50InPieces", "errorat=50,chunk=2,gap=30", 0, "ERROR", 50},
    {"QuestionAtRecord50Late", "sayat=50/Abort <Y/N>?,delay=150", 0, "Abort <Y/N>?", 50},
    // Inside a flood (a line that chatters at 1 MB/s from line 10), with
    // or without line ends, in the flood's lines or in the endless one.
    {"ErrorAtRecord50InAFlood", "flood=10,errorat=50", 0, "ERROR", 50},
    {"BadRecord50InAFloodOfLines", "flood=10,floodends", 50, "Bad record 50: checksum", 50},
    {"ErrorAtRecord50InAnEndlessLine", "flood=10,errorat=50,nolineends", 0,
     "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ERROR~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", 50},
    {"QuestionAtRecord50InAnEndlessLine", "flood=10,sayat=50/Abort <Y/N>?,nolineends", 0,
     "~~~~~~~~~~~~~~~~~~~~~~~~~~~~~Abort <Y/N>?~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~", 50},
    {"ErrorToTheLastRecordInAFlood", "flood=10,errorat=100", 0, "ERROR", 0},
    // The answer to the last record.
    {"ErrorToTheLastRecord", "errorat=100", 0, "ERROR", 0},
    {"BadLastRecord", "", 100, "Bad record 100: checksum", 0},
    {"BadLastRecordWithRetry", "retry", 100, "Bad record 100: checksum. Retry <Y/N>?", 0},
    {"BadLastRecordLateVerdict", "program=4000", 100, "Bad record 100: checksum", 0},
    {"BadRecord99", "", 99, "Bad record 99: checksum", 0},
    // Said about one of the last records, so late that it comes after the
    // last line: the question before the final one is the failure.
    {"QuestionAtRecord97", "sayat=97/Flash write failed. Continue <Y/N>?", 0,
     "Flash write failed. Continue <Y/N>?", 0},
    {"QuestionAtRecord99", "sayat=99/Flash write failed. Continue <Y/N>?", 0,
     "Flash write failed. Continue <Y/N>?", 0},
    // Split across the last line's hand-over: still seen whole.
    {"ErrorSplitAtTheLastLine", "errorat=98,delay=0,chunk=2,gap=3", 0, "ERROR", 0},
};

INSTANTIATE_TEST_SUITE_P(Table, AdapterAnswerFailure, testing::ValuesIn(kFailures),
                         [](const auto& p) { return std::string(p.param.name); });

class AdapterAnswerLateFailure : public testing::TestWithParam<Millis>, public Upgrade {};

// A failure that comes only in the step after the file (after the pause,
// before the step's time is up) ends the step soon after it comes, although
// the adapter's question follows later.
TEST_P(AdapterAnswerLateFailure, EndsTheStepSoonAfterItComes) {
    start("program=11500");
    rig.portLog.clear();
    f->UPGRADE.userClick();
    ASSERT_TRUE(rig.loop.runUntil([&] { return lastLineAt() >= 0; }, 600000));
    // The transfer blocks the loop: the words come once it runs again.
    const Millis due = lastLineAt() + GetParam();
    ASSERT_TRUE(rig.loop.runUntil([&] { return rig.loop.now() >= due; }, 600000));
    const Millis said = rig.loop.now();
    saying.sink("\r\nFlash verify ERROR at 0x0400\r\n");
    ASSERT_TRUE(rig.loop.runUntil([&] { return !f->upgradeRunning(); }, 600000));
    EXPECT_EQ(f->Panel14.Text(), formatEntry(english(msg::RefusedAtLine), kLines, kLines,
                                             "Flash verify ERROR at 0x0400"));
    EXPECT_LE(rig.loop.now() - said, 300);
    const auto& cmds = adapter->commands();
    EXPECT_EQ(std::find(cmds.begin(), cmds.end(), "N"), cmds.end());
    EXPECT_FALSE(f->Comm1.isOpen());
}

INSTANTIATE_TEST_SUITE_P(After, AdapterAnswerLateFailure, testing::Values(3100, 4000, 11000));

}  // namespace
}  // namespace isdnta::test
