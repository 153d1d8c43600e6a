// The faults the form itself must meet, in virtual time: a device that
// vanishes in the scan, the transfer or a settings write; an adapter that
// falls silent at each step of the upgrade; replies with zero bytes, 0xFF
// bytes, no line ends or 47,000 bytes; firmware files that are empty,
// unreadable, 1 MiB or that the adapter would reject; a failure the adapter
// reports during the transfer; a CR pasted into a field; a refused MSN.
// Each row is met by the whole form against the emulated adapter on COM1
// (its knob words as isdnta-sim's options), with the checks of the real-time
// fault matrix: the status line or one box saying what happened, the port
// closed (or left open where a failed step leaves it for the next scan), and
// a click on COM PORT finding the adapter again, on a fresh adapter where
// the row had knobs. What needs the real window, the serial driver or the
// real binary stays in tests/e2e/FaultMatrixTest.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "i18n/Messages.h"
#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

const char* const kVersion = "ISDN TA matrix 7.01";
const char* const kNewVersion = "ISDN TA matrix 7.02";
const char* const kFile = "/fw/fw.abs";

const std::string kReady = english(msg::Ready);
const std::string kDetectError = english(msg::DetectError);
const std::string kUpgradeError = english(msg::UpgradeError);
const std::string kThankYou = english(msg::UpgradeDone);
const std::string kNoFile = english(msg::FileNotFound);
// Only their beginnings: the line number depends on the row.
const std::string kHungUpAtLine =
    english(msg::HangUpLine).substr(0, english(msg::HangUpLine).find('%'));
const std::string kRefusedAtLine =
    english(msg::RefusedAtLine).substr(0, english(msg::RefusedAtLine).find('%'));
const std::string kHungUpAtStandby = formatEntry(english(msg::HangUpStep), "ATSTBY=");
const std::string kSpidAccepts = formatEntry(english(msg::FieldAccepts), "SPID1",
                                             formatEntry(english(msg::AcceptsDigits), 71).c_str());

// The question before a file the adapter would reject; the finding's words
// pin which finding it is.
std::string preflight(int line, const char* finding) {
    return formatEntry(english(msg::Preflight), kFile, line, finding);
}

enum class Act {
    Scan,     // the fault meets the start-up scan
    Upgrade,  // a firmware upgrade of the file after the start-up scan
    Write,    // the settings' OK after the start-up scan
};

enum class File {
    Small,
    LfOnly,
    Empty,
    Unreadable,
    OneMiB,
    WrongChecksum,
    CutShort,
    NoSRecords,
    LfOnlyWrongChecksum,
    LfOnlyCutShort,
};

struct Box {
    DialogKind kind;
    std::string text;
};

struct FaultRow {
    std::string name;
    std::string knobs = {};  // the emulated adapter's knob words
    Act act;
    File file = File::Small;
    std::string pasted = {};  // into SPID1 before the settings' OK
    std::string status = {};  // the status line once it is over
    std::optional<Box> box = {};
    std::optional<Box> thenBox = {};  // a second box after the first
    // A failed upgrade step leaves its port open for the next scan to close.
    bool portLeftOpen = false;
    bool upgraded = false;  // the adapter holds the file's image
    // The adapter still waits for the rest of its firmware, as a real one
    // does until it is switched off and on.
    bool adapterWaits = false;
    // status and the box's text are only their beginnings.
    bool prefixes = false;
    // The device is lost mid-transfer: the port is closed within a second
    // of the last line that reached it.
    bool stopsAtOnce = false;
    bool answerYes = false;     // a question is answered Yes (else No)
    std::string hint = {};      // in the status line's hint, if not empty
    bool portUnopened = false;  // refused before the port was opened
};

void PrintTo(const FaultRow& r, std::ostream* os) {
    *os << r.name;
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// 24-bit addresses, 93 data bytes a record (the most the adapter's line of
// 199 characters holds): lines of 200 bytes with their CR LF, until the file
// holds at least `size` bytes; S8 ends it.
std::string longRecords(std::size_t size, std::vector<std::uint8_t>& image) {
    std::string out;
    std::vector<std::uint8_t> data = testImage(93);
    for (std::uint32_t at = 0; out.size() < size; at += 93) {
        data[0] = static_cast<std::uint8_t>(at >> 8);
        out += srecord('2', at, 3, data.data(), data.size()) + "\r\n";
        image.insert(image.end(), data.begin(), data.end());
    }
    return out + srecord('8', 0, 3, nullptr, 0) + "\r\n";
}

// The file's text, and the image an adapter that takes it ends up with.
std::string firmware(File kind, std::vector<std::uint8_t>& image) {
    const std::vector<std::uint8_t> small = testImage(320);
    std::string text;
    switch (kind) {
        case File::Small:
        case File::LfOnly:
            text = srecordFile(small);
            image = small;
            if (kind == File::LfOnly)
                std::erase(text, '\r');
            break;
        case File::OneMiB:
            text = longRecords(1 << 20, image);
            break;
        case File::WrongChecksum:
        case File::CutShort:
        case File::LfOnlyWrongChecksum:
        case File::LfOnlyCutShort:
            text = srecordFile(small);
            image = small;
            if (kind == File::CutShort || kind == File::LfOnlyCutShort) {
                text.resize(text.rfind("S9"));  // the last records never came
            } else {
                text = withBadChecksum(text, 10);
            }
            if (kind == File::LfOnlyWrongChecksum || kind == File::LfOnlyCutShort)
                std::erase(text, '\r');
            break;
        case File::NoSRecords:
            text = ":10010000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n";
            break;
        case File::Empty:
        case File::Unreadable:
            break;
    }
    return text;
}

sim::AdapterOptions adapterWith(const std::string& knobs) {
    sim::AdapterOptions o;
    std::string error;
    EXPECT_TRUE(knobs.empty() || sim::parseAdapterOptions(knobs, o, &error)) << error;
    o.versionLine = kVersion;
    o.newVersionLine = kNewVersion;
    return o;
}

// Bounds on each awaited outcome, in virtual time.
constexpr Millis kScanLimit = 60000;
constexpr Millis kRunLimit = 600000;

class FaultTable : public testing::TestWithParam<FaultRow> {
  protected:
    bool idle() const {
        return !f->Timer1.Enabled() && !f->Timer2.Enabled() && !f->Timer3.Enabled();
    }
    bool scanned() {
        return rig.loop.runUntil([&] { return idle() && f->Panel14.Text() == kReady; }, kScanLimit);
    }
    // The last open or close of the port since `from`.
    std::optional<PortEvent> lastOpenOrClose(std::size_t from = 0) const {
        std::optional<PortEvent> last;
        for (std::size_t i = from; i < rig.portLog.size(); ++i)
            if (rig.portLog[i].event == PortEvent::Open || rig.portLog[i].event == PortEvent::Close)
                last = rig.portLog[i].event;
        return last;
    }

    Rig rig;
    TForm1* f = nullptr;
};

TEST_P(FaultTable, SaysWhatHappenedClosesThePortAndFindsTheAdapterAgain) {
    const FaultRow& r = GetParam();
    sim::Adapter* adapter = &rig.ports.add(1, adapterWith(r.knobs));
    std::vector<std::uint8_t> image;
    rig.system.put(kFile, firmware(r.file, image));
    if (r.file == File::Unreadable)
        rig.system.unreadable.insert(kFile);
    if (r.answerYes)
        rig.dialogs.answers = {true};
    f = &rig.start();

    ASSERT_TRUE(scanned()) << "the start-up scan did not end: " << f->Panel14.Text();
    std::size_t from = 0, portsFrom = 0;
    if (r.act != Act::Scan) {
        ASSERT_EQ(f->Panel7.Text(), kVersion) << "the start-up scan found no adapter";
        from = rig.dialogs.shown.size();
        portsFrom = rig.portLog.size();
    }

    if (r.act == Act::Upgrade) {
        f->Edit1.userEdit(kFile);
        f->UPGRADE.userClick();
    } else if (r.act == Act::Write) {
        f->TabUpGrade.userSelect(1);
        if (!r.pasted.empty()) {
            f->SPID1.userEdit(r.pasted);
            ASSERT_EQ(f->SPID1.Text(), r.pasted);
        }
        f->SetPots.userClick();
        ASSERT_TRUE(f->PotsSet.Visible());
        f->Button2.userClick();
    }
    ASSERT_TRUE(rig.loop.runUntil([&] { return idle(); }, kRunLimit))
        << "not over: " << f->Panel14.Text();

    if (r.prefixes) {
        EXPECT_PRED2(startsWith, f->Panel14.Text(), r.status);
    } else {
        EXPECT_EQ(f->Panel14.Text(), r.status);
    }
    if (!r.hint.empty()) {
        EXPECT_NE(f->Panel14.Hint().find(r.hint), std::string::npos) << f->Panel14.Hint();
    }
    const std::vector<FakeDialogs::Shown> shown(rig.dialogs.shown.begin() + long(from),
                                                rig.dialogs.shown.end());
    std::vector<Box> boxes;
    for (const auto& b : {r.box, r.thenBox})
        if (b)
            boxes.push_back(*b);
    ASSERT_EQ(shown.size(), boxes.size());
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        EXPECT_EQ(shown[i].kind, boxes[i].kind);
        if (r.prefixes) {
            EXPECT_PRED2(startsWith, shown[i].text, boxes[i].text);
        } else {
            EXPECT_EQ(shown[i].text, boxes[i].text);
        }
    }
    if (r.stopsAtOnce) {
        // From the last line sent to the port's close.
        std::optional<Millis> lastTx, closed;
        for (std::size_t i = portsFrom; i < rig.portLog.size(); ++i) {
            if (rig.portLog[i].event == PortEvent::Tx)
                lastTx = rig.portLog[i].at;
            else if (rig.portLog[i].event == PortEvent::Close)
                closed = rig.portLog[i].at;
        }
        ASSERT_TRUE(lastTx && closed);
        EXPECT_GE(*closed, *lastTx);
        EXPECT_LE(*closed - *lastTx, 1000);
        for (const ChangeRecord& c : rig.texts("Panel14")) {
            EXPECT_NE(c.text, kThankYou);
            EXPECT_NE(c.text, english(msg::UpgradeSent));
        }
    }
    if (r.act == Act::Scan) {
        // Found, noise and all, or not found at all.
        if (r.box)
            EXPECT_EQ(f->Panel7.Text(), "ERROR");
        else
            EXPECT_NE(f->Panel7.Text().find(kVersion), std::string::npos) << f->Panel7.Text();
    }
    if (r.portUnopened) {
        for (std::size_t i = portsFrom; i < rig.portLog.size(); ++i)
            EXPECT_NE(rig.portLog[i].event, PortEvent::Open);
    }
    EXPECT_EQ(f->Comm1.isOpen(), r.portLeftOpen);
    if (!r.portLeftOpen) {
        EXPECT_NE(lastOpenOrClose(), PortEvent::Open);
    }
    if (r.upgraded) {
        EXPECT_EQ(f->Panel9.Text(), kNewVersion);
        EXPECT_TRUE(adapter->upgraded());
        EXPECT_TRUE(adapter->flatImage() == image) << "the adapter's image differs from the file's";
    }

    // The next scan, on a fresh adapter where this one was made to misbehave
    // (which has the old version again).
    const bool fresh = !r.knobs.empty() || r.adapterWaits;
    if (fresh)
        adapter = &rig.ports.add(1, adapterWith(""));
    from = rig.dialogs.shown.size();
    portsFrom = rig.portLog.size();
    // COM PORT is on the upgrade tab: a user comes back to it first.
    f->TabUpGrade.userSelect(0);
    f->Label1.userClick();
    // The scan has started: the next wait is for its end, not for a status
    // line that still reads as ready from before.
    ASSERT_EQ(f->Timer1.HandlerName(), "Timer1Timer");
    ASSERT_TRUE(f->Timer1.Enabled());
    ASSERT_TRUE(scanned()) << "the next scan did not end: " << f->Panel14.Text();
    EXPECT_EQ(f->Panel7.Text(), r.upgraded && !fresh ? kNewVersion : kVersion);
    EXPECT_EQ(rig.dialogs.shown.size(), from);
    EXPECT_FALSE(f->Comm1.isOpen());
    EXPECT_EQ(lastOpenOrClose(portsFrom), PortEvent::Close);
}

std::vector<FaultRow> silentAtEveryStep() {
    std::vector<FaultRow> out;
    for (std::string step : {"atupg", "y", "transfer", "n", "at", "ati0", "ath3", "atz"}) {
        std::string name = "SilentFrom" + step;
        name[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[10])));
        out.push_back({.name = name,
                       .knobs = "mute=" + step,
                       .act = Act::Upgrade,
                       .status = kUpgradeError,
                       .portLeftOpen = true});
    }
    return out;
}

const FaultRow kScanRows[] = {
    {.name = "VanishesInTheScan",
     .knobs = "vanishon=ATI",
     .act = Act::Scan,
     .status = kReady,
     .box = Box{DialogKind::Error, kDetectError}},
    // A zero byte ends a delivery's text in the log: the reply line is lost.
    {.name = "ZeroBytesInReplies",
     .knobs = "noise=00",
     .act = Act::Scan,
     .status = kReady,
     .box = Box{DialogKind::Error, kDetectError}},
    {.name = "FFBytesInReplies", .knobs = "noise=FF", .act = Act::Scan, .status = kReady},
    // No line ends: no reply line after the command's echo.
    {.name = "RepliesWithoutLineEnds",
     .knobs = "nolineends",
     .act = Act::Scan,
     .status = kReady,
     .box = Box{DialogKind::Error, kDetectError}},
    // The log keeps its last 1000 characters or so: the echo is gone from it
    // once the driver has handed on the reply, piece by piece.
    {.name = "Reply47000Bytes",
     .knobs = "bigreply=47000,chunk=1024",
     .act = Act::Scan,
     .status = kReady,
     .box = Box{DialogKind::Error, kDetectError}},
};

const FaultRow kOtherRows[] = {
    // Unplugged: stopped at the line in hand, told at once.
    {.name = "VanishesInTheTransfer",
     .knobs = "vanish=10",
     .act = Act::Upgrade,
     .status = kHungUpAtLine,
     .box = Box{DialogKind::Error, kHungUpAtLine},
     .prefixes = true,
     .stopsAtOnce = true},
    {.name = "EmptyFirmwareFile", .act = Act::Upgrade, .file = File::Empty, .status = kNoFile},
    {.name = "UnreadableFirmwareFile",
     .act = Act::Upgrade,
     .file = File::Unreadable,
     .status = kNoFile},
    // Lines end at LF alone, as most Linux tools write them: each goes out
    // with its CR, no question asked.
    {.name = "LfOnlyFirmwareFile",
     .act = Act::Upgrade,
     .file = File::LfOnly,
     .status = kThankYou,
     .upgraded = true},
    {.name = "LfOnlyWrongChecksumFirmwareFile",
     .act = Act::Upgrade,
     .file = File::LfOnlyWrongChecksum,
     .status = kReady,
     .box = Box{DialogKind::Question, preflight(10, "wrong checksum")}},
    {.name = "LfOnlyCutShortFirmwareFile",
     .act = Act::Upgrade,
     .file = File::LfOnlyCutShort,
     .status = kReady,
     .box = Box{DialogKind::Question,
                preflight(
                    21,
                    "no termination record (S7, S8 or S9) at the end: the file may be cut short")}},
    {.name = "WrongChecksumFirmwareFile",
     .act = Act::Upgrade,
     .file = File::WrongChecksum,
     .status = kReady,
     .box = Box{DialogKind::Question, preflight(10, "wrong checksum")}},
    {.name = "CutShortFirmwareFile",
     .act = Act::Upgrade,
     .file = File::CutShort,
     .status = kReady,
     .box = Box{DialogKind::Question,
                preflight(
                    21,
                    "no termination record (S7, S8 or S9) at the end: the file may be cut short")}},
    {.name = "NoSRecordsFirmwareFile",
     .act = Act::Upgrade,
     .file = File::NoSRecords,
     .status = kReady,
     .box = Box{DialogKind::Question, preflight(1, "not an S-record (S0 to S9)")}},
    {.name = "OneMiBFirmwareFile",
     .act = Act::Upgrade,
     .file = File::OneMiB,
     .status = kThankYou,
     .upgraded = true},
    // An adapter that talks during the transfer.
    {.name = "AcknowledgesEachRecordWithADot",
     .knobs = "ack=.",
     .act = Act::Upgrade,
     .status = kThankYou,
     .upgraded = true},
    {.name = "EchoesEachRecord",
     .knobs = "echofw",
     .act = Act::Upgrade,
     .status = kThankYou,
     .upgraded = true},
    // A failure the adapter reports stops the sending: the adapter's words
    // and the line, the rest of the file never sent.
    {.name = "AnswersOneRecordWithError",
     .knobs = "errorat=5",
     .act = Act::Upgrade,
     .status = formatEntry(english(msg::RefusedAtLine), 9, 22, "ERROR"),
     .box = Box{DialogKind::Error, formatEntry(english(msg::RefusedAtLine), 9, 22, "ERROR") + "\r" +
                                       english(msg::ErasedWhatNow)},
     .adapterWaits = true,
     .stopsAtOnce = true,
     .hint = formatEntry(english(msg::StepReason), "SEND3", "ERROR")},
    // A bad record, asked about and sent on Yes: the adapter's "Retry <Y/N>?"
    // stops the transfer and never passes for the "<Y/N>" after it.
    {.name = "FailureReportedDuringTheTransfer",
     .knobs = "retry",
     .act = Act::Upgrade,
     .file = File::WrongChecksum,
     .status = kRefusedAtLine,
     .box = Box{DialogKind::Question, preflight(10, "wrong checksum")},
     .thenBox = Box{DialogKind::Error, kRefusedAtLine},
     .adapterWaits = true,
     .prefixes = true,
     .stopsAtOnce = true,
     .answerYes = true,
     .hint =
         formatEntry(english(msg::StepReason), "SEND3", "Bad record 10: checksum. Retry <Y/N>?")},
    // Unplugged in the middle of the write: stopped at that command at once.
    {.name = "VanishesInTheSettingsWrite",
     .knobs = "vanishon=ATSTBY=",
     .act = Act::Write,
     .status = kHungUpAtStandby,
     .box = Box{DialogKind::Error, kHungUpAtStandby}},
    {.name = "CarriageReturnInASettingsField",
     .act = Act::Write,
     .pasted = "123\r456",
     .status = kReady,
     .box = Box{DialogKind::Warning, kSpidAccepts},
     .portUnopened = true},
    {.name = "CommandChainedToASpid",
     .act = Act::Write,
     .pasted = "123;AT&F",
     .status = kReady,
     .box = Box{DialogKind::Warning, kSpidAccepts},
     .portUnopened = true},
    // The adapter refuses one MSN: named with what was sent, the rest stored,
    // and the settings read back.
    {.name = "RefusedMsnInTheSettingsWrite",
     .knobs = "errorfor=AT&ZI0=",
     .act = Act::Write,
     .status = kReady,
     .box = Box{DialogKind::Warning,
                english(msg::RefusedHead) + "\r" +
                    formatEntry(english(msg::RefusedLine), "POTS1 MSN + SAD", "1234567*") + "\r" +
                    english(msg::ReadingBack)}},
};

std::string rowName(const testing::TestParamInfo<FaultRow>& p) {
    return p.param.name;
}

INSTANTIATE_TEST_SUITE_P(Scan, FaultTable, testing::ValuesIn(kScanRows), rowName);
INSTANTIATE_TEST_SUITE_P(Upgrade, FaultTable, testing::ValuesIn(silentAtEveryStep()), rowName);
INSTANTIATE_TEST_SUITE_P(Other, FaultTable, testing::ValuesIn(kOtherRows), rowName);

}  // namespace
}  // namespace isdnta::test
