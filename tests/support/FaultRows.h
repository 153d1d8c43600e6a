// The fault table: every fault the form must meet, one row each, in the
// emulated adapter's knob words (sim/Knobs.h; isdnta-sim takes them as
// --knobs). tests/scenario/FaultTableTest runs every row on the form in
// virtual time; tests/e2e/FaultMatrixTest runs the rows marked `real` again
// with the real window and driver, or the real binary. A new fault is one
// row here; mark it `real` only when its point needs the window, the driver
// or the binary.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "i18n/Messages.h"
#include "platform/Dialogs.h"
#include "support/SRecords.h"
#include "support/Texts.h"

namespace isdnta::test {

inline const std::string kFaultVersion = "ISDN TA matrix 7.01";
inline const std::string kFaultNewVersion = "ISDN TA matrix 7.02";

enum class FaultAct {
    Scan,           // the fault meets the start-up scan
    Upgrade,        // a firmware upgrade of the file after the start-up scan
    UpgradeTwice,   // the same, with further clicks on Upgrade and detect during the run
    UpgradeTyping,  // the same with DEBUG, "ATI0" typed into the terminal during the run
    UpgradeSwap,    // the same, the file replaced right after the click
    Write,          // the settings' OK after the start-up scan
};

// The waits between the clicks or keys of UpgradeTwice and UpgradeTyping,
// from the Upgrade click: while ATUPG, Y and the file are under way.
inline constexpr int kDuringTheRunMs[] = {600, 750, 1500};

enum class FaultFile {
    Small,       // 22 lines
    LfOnly,      // the same, lines ending at LF alone
    Long,        // 100 lines
    Empty,       // no bytes
    Unreadable,  // exists, reading it fails
    OneMiB,      // 1 MiB of 200-byte lines
    CutShort,    // the last records never came
    LfOnlyCutShort,
    NoSRecords,  // Intel HEX
};

// What the real-time matrix runs a row for.
enum class FaultReal {
    No,      // the form's behaviour: virtual time shows it all
    Window,  // the real window and the serial driver, in-process
    Binary,  // the real binary, a scan's fault that needs no user
};

struct FaultBox {
    DialogKind kind;
    std::string text;
};

struct FaultRow {
    std::string name;
    std::string knobs = {};  // the emulated adapter's knob words
    FaultAct act;
    FaultFile file = FaultFile::Small;
    int bad = 0;              // a line whose checksum is wrong (Small, LfOnly, Long)
    std::string pasted = {};  // into SPID1 before the settings' OK
    std::string status = {};  // the status line once it is over
    std::optional<FaultBox> box = {};
    std::optional<FaultBox> thenBox = {};  // a second box after the first
    // A failed upgrade step leaves its port open for the next scan to close.
    bool portLeftOpen = false;
    bool upgraded = false;  // the adapter holds the file's image
    // The adapter still waits for the rest of its firmware, as a real one
    // does until it is switched off and on: the next scan meets a fresh one.
    bool adapterWaits = false;
    // status and the box's text are only their beginnings.
    bool prefixes = false;
    // The device is lost or stops the run mid-transfer: the port is closed
    // within a second of the last line that reached it. In real time the
    // line depends on the machine's pace: status and box are compared up to
    // their first digit.
    bool stopsAtOnce = false;
    bool answerYes = false;     // a question is answered Yes (else No)
    std::string words = {};     // the adapter's, quoted in the status line
    std::string hint = {};      // in the status line's hint, if not empty
    bool portUnopened = false;  // refused before the port was opened
    FaultReal real = FaultReal::No;
};

inline void PrintTo(const FaultRow& r, std::ostream* os) {
    *os << r.name;
}

inline std::string faultRowName(const testing::TestParamInfo<FaultRow>& p) {
    return p.param.name;
}

// 24-bit addresses, 93 data bytes a record (the most the adapter's line of
// 199 characters holds): lines of 200 bytes with their CR LF, until the file
// holds at least `size` bytes; S8 ends it.
inline std::string longRecords(std::size_t size, std::vector<std::uint8_t>& image) {
    std::string out;
    std::vector<std::uint8_t> data = testImage(93);
    for (std::uint32_t at = 0; out.size() < size; at += 93) {
        data[0] = static_cast<std::uint8_t>(at >> 8);
        out += srecord('2', at, 3, data.data(), data.size()) + "\r\n";
        image.insert(image.end(), data.begin(), data.end());
    }
    return out + srecord('8', 0, 3, nullptr, 0) + "\r\n";
}

// The row's file, and the image an adapter that takes it ends up with.
inline std::string faultFirmware(const FaultRow& r, std::vector<std::uint8_t>& image) {
    std::string text;
    switch (r.file) {
        case FaultFile::Small:
        case FaultFile::LfOnly:
        case FaultFile::Long:
        case FaultFile::CutShort:
        case FaultFile::LfOnlyCutShort:
            image = testImage(r.file == FaultFile::Long ? 98 * 16 : 320);
            text = srecordFile(image);
            if (r.bad > 0)
                text = withBadChecksum(text, r.bad);
            if (r.file == FaultFile::CutShort || r.file == FaultFile::LfOnlyCutShort)
                text.resize(text.rfind("S9"));
            if (r.file == FaultFile::LfOnly || r.file == FaultFile::LfOnlyCutShort)
                std::erase(text, '\r');
            break;
        case FaultFile::OneMiB:
            text = longRecords(1 << 20, image);
            break;
        case FaultFile::NoSRecords:
            text = ":10010000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n";
            break;
        case FaultFile::Empty:
        case FaultFile::Unreadable:
            break;
    }
    return text;
}

namespace fault_texts {

inline std::string beginning(int entry) {
    const std::string s = english(entry);
    return s.substr(0, s.find('%'));
}

// The question before a file the adapter would reject; the finding's words
// pin which finding it is.
inline std::string preflight(int line, const char* finding) {
    return formatEntry(english(msg::Preflight), "/fw/fw.abs", line, finding);
}

inline const std::string kCutShort =
    "no termination record (S7, S8 or S9) at the end: the file may be cut short";

}  // namespace fault_texts

// The path the scenario gives the file; preflight() names it.
inline const char* const kFaultFile = "/fw/fw.abs";

// The start-up scan meets these.
inline std::vector<FaultRow> faultScanRows() {
    const std::string ready = english(msg::Ready);
    const FaultBox detectError{DialogKind::Error, english(msg::DetectError)};
    return {
        {.name = "VanishesInTheScan",
         .knobs = "vanishon=ATI",
         .act = FaultAct::Scan,
         .status = ready,
         .box = detectError,
         .real = FaultReal::Binary},
        // A zero byte ends a delivery's text in the log: the reply line is lost.
        {.name = "ZeroBytesInReplies",
         .knobs = "noise=00",
         .act = FaultAct::Scan,
         .status = ready,
         .box = detectError,
         .real = FaultReal::Binary},
        {.name = "FFBytesInReplies",
         .knobs = "noise=FF",
         .act = FaultAct::Scan,
         .status = ready,
         .real = FaultReal::Binary},
        // No line ends: no reply line after the command's echo.
        {.name = "RepliesWithoutLineEnds",
         .knobs = "nolineends",
         .act = FaultAct::Scan,
         .status = ready,
         .box = detectError,
         .real = FaultReal::Binary},
        // The log keeps its last 1000 characters or so: the echo is gone from
        // it once the driver has handed on the reply, piece by piece.
        {.name = "Reply47000Bytes",
         .knobs = "bigreply=47000,chunk=1024",
         .act = FaultAct::Scan,
         .status = ready,
         .box = detectError,
         .real = FaultReal::Binary},
    };
}

// An adapter that falls silent at each step of the upgrade.
inline std::vector<FaultRow> faultSilentRows() {
    std::vector<FaultRow> out;
    for (std::string step : {"atupg", "y", "transfer", "n", "at", "ati0", "ath3", "atz"}) {
        std::string name = "SilentFrom" + step;
        name[10] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[10])));
        out.push_back({.name = name,
                       .knobs = "mute=" + step,
                       .act = FaultAct::Upgrade,
                       .status = english(msg::UpgradeError),
                       .portLeftOpen = true});
    }
    return out;
}

inline std::vector<FaultRow> faultOtherRows() {
    using namespace fault_texts;
    const std::string ready = english(msg::Ready);
    const std::string thankYou = english(msg::UpgradeDone);
    const std::string noFile = english(msg::FileNotFound);
    const std::string refused = beginning(msg::RefusedAtLine);
    const std::string hungUpAtLine = beginning(msg::HangUpLine);
    const std::string hungUpAtStandby = formatEntry(english(msg::HangUpStep), "ATSTBY=");
    const std::string spidAccepts = formatEntry(
        english(msg::FieldAccepts), "SPID1", formatEntry(english(msg::AcceptsDigits), 71).c_str());
    const std::string refusedAt9 = formatEntry(english(msg::RefusedAtLine), 9, 22, "ERROR");
    return {
        // Unplugged: stopped at the line in hand, told at once; in real time
        // the serial driver's hang-up.
        {.name = "VanishesInTheTransfer",
         .knobs = "vanish=10",
         .act = FaultAct::Upgrade,
         .status = hungUpAtLine,
         .box = FaultBox{DialogKind::Error, hungUpAtLine},
         .prefixes = true,
         .stopsAtOnce = true,
         .real = FaultReal::Window},
        // Clicks on Upgrade and on the detect button during the run do nothing.
        {.name = "DoubleClickOnUpgrade",
         .act = FaultAct::UpgradeTwice,
         .status = thankYou,
         .upgraded = true,
         .real = FaultReal::Window},
        {.name = "KeysTypedDuringTheRun",
         .act = FaultAct::UpgradeTyping,
         .status = thankYou,
         .upgraded = true,
         .real = FaultReal::Window},
        {.name = "EmptyFirmwareFile",
         .act = FaultAct::Upgrade,
         .file = FaultFile::Empty,
         .status = noFile},
        {.name = "UnreadableFirmwareFile",
         .act = FaultAct::Upgrade,
         .file = FaultFile::Unreadable,
         .status = noFile},
        // Lines end at LF alone, as most Linux tools write them: each goes
        // out with its CR, no question asked.
        {.name = "LfOnlyFirmwareFile",
         .act = FaultAct::Upgrade,
         .file = FaultFile::LfOnly,
         .status = thankYou,
         .upgraded = true},
        {.name = "LfOnlyWrongChecksumFirmwareFile",
         .act = FaultAct::Upgrade,
         .file = FaultFile::LfOnly,
         .bad = 10,
         .status = ready,
         .box = FaultBox{DialogKind::Question, preflight(10, "wrong checksum")}},
        {.name = "LfOnlyCutShortFirmwareFile",
         .act = FaultAct::Upgrade,
         .file = FaultFile::LfOnlyCutShort,
         .status = ready,
         .box = FaultBox{DialogKind::Question, preflight(21, kCutShort.c_str())}},
        {.name = "WrongChecksumFirmwareFile",
         .act = FaultAct::Upgrade,
         .bad = 10,
         .status = ready,
         .box = FaultBox{DialogKind::Question, preflight(10, "wrong checksum")}},
        {.name = "CutShortFirmwareFile",
         .act = FaultAct::Upgrade,
         .file = FaultFile::CutShort,
         .status = ready,
         .box = FaultBox{DialogKind::Question, preflight(21, kCutShort.c_str())}},
        {.name = "NoSRecordsFirmwareFile",
         .act = FaultAct::Upgrade,
         .file = FaultFile::NoSRecords,
         .status = ready,
         .box = FaultBox{DialogKind::Question, preflight(1, "not an S-record (S0 to S9)")}},
        {.name = "OneMiBFirmwareFile",
         .act = FaultAct::Upgrade,
         .file = FaultFile::OneMiB,
         .status = thankYou,
         .upgraded = true},
        // An adapter that talks during the transfer is no hang-up. In real
        // time the echo, the most it says, shows that the serial thread's
        // reads after each purge are nothing; the others are the same read.
        {.name = "AcknowledgesEachRecordWithADot",
         .knobs = "ack=.",
         .act = FaultAct::Upgrade,
         .status = thankYou,
         .upgraded = true},
        {.name = "AcknowledgesEachRecordWithOk",
         .knobs = "ack=OK",
         .act = FaultAct::Upgrade,
         .status = thankYou,
         .upgraded = true},
        {.name = "EchoesEachRecord",
         .knobs = "echofw",
         .act = FaultAct::Upgrade,
         .status = thankYou,
         .upgraded = true,
         .real = FaultReal::Window},
        // The answer to the last record, whenever it comes, answers the wait.
        {.name = "AnswersTheLastRecordAfter20Ms",
         .knobs = "program=20",
         .act = FaultAct::Upgrade,
         .status = thankYou,
         .upgraded = true},
        {.name = "AnswersTheLastRecordAfter2900Ms",
         .knobs = "program=2900",
         .act = FaultAct::Upgrade,
         .status = thankYou,
         .upgraded = true},
        // A failure the adapter reports stops the sending at the line in
        // hand: the adapter's words and the line, the rest never sent. In
        // real time ErrorAtRecord50, with the serial driver still holding
        // lines when the words come; the other words are the same read.
        {.name = "AnswersOneRecordWithError",
         .knobs = "errorat=5",
         .act = FaultAct::Upgrade,
         .status = refusedAt9,
         .box = FaultBox{DialogKind::Error, refusedAt9 + "\r" + english(msg::ErasedWhatNow)},
         .adapterWaits = true,
         .stopsAtOnce = true,
         .words = "ERROR",
         .hint = formatEntry(english(msg::StepReason), "SEND3", "ERROR")},
        {.name = "ErrorAtRecord50",
         .knobs = "errorat=50",
         .act = FaultAct::Upgrade,
         .file = FaultFile::Long,
         .status = refused,
         .box = FaultBox{DialogKind::Error, refused},
         .prefixes = true,
         .stopsAtOnce = true,
         .words = "ERROR",
         .real = FaultReal::Window},
        {.name = "QuestionAtRecord50",
         .knobs = "sayat=50/Flash write failed. Continue <Y/N>?",
         .act = FaultAct::Upgrade,
         .file = FaultFile::Long,
         .status = refused,
         .box = FaultBox{DialogKind::Error, refused},
         .prefixes = true,
         .stopsAtOnce = true,
         .words = "Flash write failed. Continue <Y/N>?"},
        // A bad record, asked about and sent on Yes: the adapter's "Retry
        // <Y/N>?" stops the transfer and never passes for the "<Y/N>" after it.
        {.name = "FailureReportedDuringTheTransfer",
         .knobs = "retry",
         .act = FaultAct::Upgrade,
         .bad = 10,
         .status = refused,
         .box = FaultBox{DialogKind::Question, preflight(10, "wrong checksum")},
         .thenBox = FaultBox{DialogKind::Error, refused},
         .adapterWaits = true,
         .prefixes = true,
         .stopsAtOnce = true,
         .answerYes = true,
         .hint = formatEntry(english(msg::StepReason), "SEND3",
                             "Bad record 10: checksum. Retry <Y/N>?")},
        {.name = "BadRecord50",
         .knobs = "retry",
         .act = FaultAct::Upgrade,
         .file = FaultFile::Long,
         .bad = 50,
         .status = refused,
         .box = FaultBox{DialogKind::Question, ""},
         .thenBox = FaultBox{DialogKind::Error, refused},
         .prefixes = true,
         .stopsAtOnce = true,
         .answerYes = true,
         .words = "Bad record 50: checksum. Retry <Y/N>?"},
        // A failure in the answer to the last record fails the run, a
        // question after it or not. In real time ErrorToTheLastRecord, the
        // answer read through the driver after the last line; the other
        // words are the same read.
        {.name = "ErrorToTheLastRecord",
         .knobs = "errorat=100",
         .act = FaultAct::Upgrade,
         .file = FaultFile::Long,
         .status = refused,
         .box = FaultBox{DialogKind::Error, refused},
         .prefixes = true,
         .words = "ERROR",
         .real = FaultReal::Window},
        {.name = "BadLastRecord",
         .act = FaultAct::Upgrade,
         .file = FaultFile::Long,
         .bad = 100,
         .status = refused,
         .box = FaultBox{DialogKind::Question, ""},
         .thenBox = FaultBox{DialogKind::Error, refused},
         .prefixes = true,
         .answerYes = true,
         .words = "Bad record 100: checksum"},
        {.name = "BadLastRecordWithRetry",
         .knobs = "retry",
         .act = FaultAct::Upgrade,
         .file = FaultFile::Long,
         .bad = 100,
         .status = refused,
         .box = FaultBox{DialogKind::Question, ""},
         .thenBox = FaultBox{DialogKind::Error, refused},
         .prefixes = true,
         .answerYes = true,
         .words = "Bad record 100: checksum. Retry <Y/N>?"},
        // The file is read once at the click: in real time replaced by a
        // FIFO that a second read would block the window on.
        {.name = "FileReplacedAfterTheClick",
         .act = FaultAct::UpgradeSwap,
         .status = thankYou,
         .upgraded = true,
         .real = FaultReal::Window},
        // Unplugged in the middle of the write: stopped at that command at once.
        {.name = "VanishesInTheSettingsWrite",
         .knobs = "vanishon=ATSTBY=",
         .act = FaultAct::Write,
         .status = hungUpAtStandby,
         .box = FaultBox{DialogKind::Error, hungUpAtStandby}},
        {.name = "CarriageReturnInASettingsField",
         .act = FaultAct::Write,
         .pasted = "123\r456",
         .status = ready,
         .box = FaultBox{DialogKind::Warning, spidAccepts},
         .portUnopened = true},
        // A factory reset chained to the SPID never reaches the adapter; in
        // real time pasted through the clipboard.
        {.name = "CommandChainedToASpid",
         .act = FaultAct::Write,
         .pasted = "123;AT&F",
         .status = ready,
         .box = FaultBox{DialogKind::Warning, spidAccepts},
         .portUnopened = true,
         .real = FaultReal::Window},
        // The adapter refuses one MSN: named with what was sent, the rest
        // stored, and the settings read back.
        {.name = "RefusedMsnInTheSettingsWrite",
         .knobs = "errorfor=AT&ZI0=",
         .act = FaultAct::Write,
         .status = ready,
         .box = FaultBox{DialogKind::Warning,
                         english(msg::RefusedHead) + "\r" +
                             formatEntry(english(msg::RefusedLine), "POTS1 MSN + SAD", "1234567*") +
                             "\r" + english(msg::ReadingBack)}},
    };
}

// Rows of `rows` that the real-time matrix runs for `real`.
inline std::vector<FaultRow> faultRowsFor(std::vector<FaultRow> rows, FaultReal real) {
    std::erase_if(rows, [&](const FaultRow& r) { return r.real != real; });
    return rows;
}

}  // namespace isdnta::test
