// The emulated adapter's side of a firmware upgrade, byte for byte, and the
// knobs that make it refuse, skip the question, fall silent or vanish.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <optional>
#include <tuple>

#include "sim/Adapter.h"
#include "support/SRecords.h"

namespace isdnta::sim {
namespace {

using Lines = std::vector<std::string>;
using Step = AdapterOptions::Step;

// An answer stands on a line of its own, with CR LF before and after it. Two answers in a row
// therefore have an empty line between them: framed("V9") + kOk is "\r\nV9\r\n\r\nOK\r\n". The
// tests compare such strings whole, so a lost or doubled line end fails them.
std::string framed(const std::string& s) {
    return "\r\n" + s + "\r\n";
}

// The adapter's own texts, repeated here as literals and compared in full, so a change of wording
// there has to be made here as well. The parts a host waits for are checked once more on their own
// in the first test.
const std::string kAsk = "Upgrade driver V1.3 starts: erase flash for new firmware (Y/N)?";
const std::string kErased = "Erasing flash ... done. Send firmware now";
const std::string kDone = "Programming done. Another file <Y/N>?";
const std::string kOk = framed("OK");

// 40 bytes: an S0 header, three S1 records and an S9.
const std::vector<std::uint8_t> kImage = test::testImage(40);

// The lines come without their line ends, because answers() and the hear() loops add the CR
// themselves. The same image gives the same five lines on each call, so a test may change its copy
// freely.
Lines firmwareLines() {
    Lines out;
    const std::string file = test::srecordFile(kImage);
    for (std::size_t at = 0; at < file.size();) {
        // Counts on CR LF after the last line too. Without it find() would give npos, and npos + 2
        // wraps round to 1, which would send the loop back to the start of the file instead of
        // ending it.
        const std::size_t end = file.find("\r\n", at);
        out.push_back(file.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// Turns the comma-separated words of a test case into options; an empty string leaves the
// defaults. A word that doesn't parse fails the test with the parser's reason, but the options are
// still returned and the test runs on, since a fatal assertion can't be used in a function that
// returns a value.
AdapterOptions knobs(const std::string& words) {
    AdapterOptions o;
    std::string why;
    EXPECT_TRUE(parseAdapterOptions(words, o, &why)) << why;
    return o;
}

// What the adapter answers to each line, sent with its CR.
Lines answers(Adapter& a, const Lines& lines) {
    // One entry for each line sent, in the same order, and an empty string where the adapter said
    // nothing. That lets a test index the answer to a given line and also prove silence.
    Lines out;
    for (const auto& l : lines)
        out.push_back(a.receive(l + "\r"));
    return out;
}

// The first list is taken by value, so a braced list can be passed and is then extended in place.
Lines concat(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Walks the default dialogue from ATUPG to the commands a host sends afterwards, comparing each
// answer byte for byte, and then looks at what the adapter recorded on the way. The later tests
// change one thing at a time against this course.
TEST(AdapterUpgrade, AnswersEveryStepOfAGoodUpgrade) {
    Adapter a;
    const Lines fw = firmwareLines();
    // Fatal, because the counts further down and the case tables of other tests rest on five
    // lines: header, three data records, termination.
    ASSERT_EQ(fw.size(), 5u);

    // Outside the transfer a line is echoed with its bare CR, and the framed answer follows the
    // echo.
    EXPECT_EQ(a.receive("ATUPG\r"), "ATUPG\r" + framed(kAsk));
    EXPECT_EQ(a.receive("Y\r"), "Y\r" + framed(kErased));
    // During the transfer there is neither echo nor answer by default. Only the termination record
    // is answered, so the first four entries stay empty and the fifth holds the question about
    // another file.
    Lines expected(fw.size(), "");
    expected.back() = framed(kDone);
    EXPECT_EQ(answers(a, fw), expected);
    // ATI0 and ATI3 now report V2.24; after a failed upgrade the same question still gets V2.23.
    // The "N" answers the question about another file and has to come first, as the commands
    // follow the end of the upgrade.
    EXPECT_EQ(answers(a, {"N", "AT", "ATI0", "ATH3", "ATZ", "ATI3"}),
              (Lines{"N\r" + kOk, "AT\r" + kOk, "ATI0\r" + framed("ISDN TA V2.24 (emulated)") + kOk,
                     "ATH3\r" + kOk, "ATZ\r" + kOk,
                     "ATI3\r" + framed("ISDN TA V2.24 (emulated)") + kOk}));

    // The words the host looks for.
    for (const char* word : {"driver", "starts:", "Y/N"})
        EXPECT_NE(kAsk.find(word), std::string::npos) << word;
    EXPECT_NE(kErased.find("now"), std::string::npos);
    EXPECT_NE(kDone.find("<Y/N>"), std::string::npos);
    // A "$" at the end of the answer to ATUPG marks an adapter that takes records at once, without
    // a Y. None of the default texts may contain one, or the two kinds of start could not be told
    // apart.
    for (const auto& line : {kAsk, kErased, kDone})
        EXPECT_EQ(line.find('$'), std::string::npos) << line;

    // Firmware lines don't show up among the commands, while the Y and N that answer questions do.
    EXPECT_EQ(a.commands(), (Lines{"ATUPG", "Y", "N", "AT", "ATI0", "ATH3", "ATZ", "ATI3"}));
    EXPECT_EQ(a.flatImage(), kImage);
    // The header and the termination record count as good records too: 1 + 3 + 1 = 5.
    EXPECT_EQ(a.goodRecords(), 5);
    EXPECT_EQ(a.badRecords(), 0);
    EXPECT_EQ(a.firmwareLines(), 5);
    EXPECT_TRUE(a.upgraded());
}

// After the last record the adapter asks whether another file follows: the
// host's "N" ends the upgrade, a "Y" takes one more file, counted afresh.
TEST(AdapterUpgrade, AsksForAnotherFileAfterTheLastRecord) {
    const Lines upgrade = concat({"ATUPG", "Y"}, firmwareLines());
    Adapter no;
    EXPECT_EQ(answers(no, upgrade).back(), framed(kDone));
    EXPECT_EQ(answers(no, {"N", "ATI3"}),
              (Lines{"N\r" + kOk, "ATI3\r" + framed("ISDN TA V2.24 (emulated)") + kOk}));
    EXPECT_FALSE(no.inFirmwarePhase());

    // A second adapter runs the same upgrade, so the two answers to the question are tried from
    // the same state.
    Adapter yes;
    answers(yes, upgrade);
    EXPECT_EQ(yes.receive("Y\r"), "Y\r" + framed("Send next file now"));
    // The "Y" opens the transfer again without a new ATUPG or erase question, so the next line is
    // taken as a record.
    EXPECT_TRUE(yes.inFirmwarePhase());
    EXPECT_EQ(answers(yes, firmwareLines()).back(), framed(kDone));
    // Had the counters run on from the first file, these would be 10. The image is the same
    // because the same file was sent twice.
    EXPECT_EQ(yes.goodRecords(), 5);
    EXPECT_EQ(yes.firmwareLines(), 5);
    EXPECT_EQ(yes.flatImage(), kImage);
    EXPECT_EQ(yes.receive("N\r"), "N\r" + kOk);
    EXPECT_TRUE(yes.upgraded());
    EXPECT_FALSE(yes.inFirmwarePhase());
}

// losesettings across its range: what a good upgrade puts back to the
// power-up defaults, and what it keeps; a failed upgrade loses nothing.
struct LoseCase {
    // Handed to knobs() as it stands, and also printed as the name of the case.
    const char* knob;
    std::function<void(AdapterSettings&)> lost;  // applied to the settings before
};

// GoogleTest finds this overload by the type of its argument, so it has to stay in the namespace
// of LoseCase. Without it a failing case would be shown as raw bytes. The other case types below
// have theirs for the same reason.
void PrintTo(const LoseCase& c, std::ostream* os) {
    *os << c.knob;
}

class AdapterUpgradeLoseSettings : public testing::TestWithParam<LoseCase> {
  protected:
    // Every setting away from its default, stored.
    static AdapterSettings changed() {
        // Each value here must differ from its default, or losing it would look the same as
        // keeping it. The standby of 9, for instance, goes back to 5, and the switch type of 2
        // goes back to 6. A setting added to the adapter needs a line here and a case in the
        // table.
        AdapterSettings s;
        s.switchType = 2;
        s.spid = {"0123", "4567"};
        s.incoming[0] = {"111", "9"};
        s.outgoing[1] = {"222", ""};
        s.standby = 9;
        s.uLaw = true;
        s.audio31k = true;
        return s;
    }
};

// Works out the expected settings by applying the case's own function to the changed ones, then
// runs a good and a failing upgrade on two adapters that start from the same options.
TEST_P(AdapterUpgradeLoseSettings, AfterAGoodUpgradeOnly) {
    AdapterOptions o = knobs(GetParam().knob);
    o.settings = changed();
    AdapterSettings want = changed();
    GetParam().lost(want);

    Adapter good(o);
    // Read before the upgrade as the baseline, so that only stores made by the upgrade itself are
    // counted.
    const long stores = good.storeCount();
    answers(good, concat({"ATUPG", "Y"}, firmwareLines()));
    EXPECT_EQ(good.stored(), want);
    EXPECT_EQ(good.pending(), want);
    // Whatever is lost is written back in one store, also when two groups are named. When nothing
    // is lost there is no store at all, which is the case with the empty knob.
    EXPECT_EQ(good.storeCount(), want == changed() ? stores : stores + 1);
    // Asks over the line as well, so the value a host sees is checked along with the stored one:
    // "STBY=5" where standby was lost and "STBY=9" where it was kept. The "N" goes first to close
    // the question about another file, hence index 1.
    EXPECT_EQ(answers(good, {"N", "ATSTBY?"})[1],
              "ATSTBY?\r" + framed("STBY=" + std::to_string(want.standby)) + kOk);

    Lines bad = firmwareLines();
    // Changes the last hex digit of the first data record: a 0 becomes 1, and any other digit
    // becomes 0. The line stays well-formed and keeps its length, so the checksum is the one thing
    // wrong with it.
    bad[1].back() = bad[1].back() == '0' ? '1' : '0';  // a wrong checksum
    Adapter failed(o);
    answers(failed, concat({"ATUPG", "Y"}, bad));
    EXPECT_FALSE(failed.upgraded());
    EXPECT_EQ(failed.stored(), changed());
}

// The bare word means the same as "all". Each group is tried alone, so a group that also resets a
// neighbour's setting shows up as a difference from the changed settings. The defaults for switch
// type, standby and the two flags are written out as numbers and must follow the adapter's own.
INSTANTIATE_TEST_SUITE_P(
    Range, AdapterUpgradeLoseSettings,
    testing::Values(
        LoseCase{"", [](AdapterSettings&) {}},
        LoseCase{"losesettings", [](AdapterSettings& s) { s = {}; }},
        LoseCase{"losesettings=all", [](AdapterSettings& s) { s = {}; }},
        LoseCase{"losesettings=switchtype", [](AdapterSettings& s) { s.switchType = 6; }},
        LoseCase{"losesettings=spid", [](AdapterSettings& s) { s.spid = {}; }},
        LoseCase{"losesettings=numbers",
                 [](AdapterSettings& s) {
                     // "numbers" covers both directions. The defaults are taken from a fresh
                     // AdapterSettings instead of being spelled out.
                     s.incoming = AdapterSettings{}.incoming;
                     s.outgoing = AdapterSettings{}.outgoing;
                 }},
        LoseCase{"losesettings=standby", [](AdapterSettings& s) { s.standby = 5; }},
        LoseCase{"losesettings=codec", [](AdapterSettings& s) { s.uLaw = false; }},
        LoseCase{"losesettings=calltype", [](AdapterSettings& s) { s.audio31k = false; }},
        LoseCase{"losesettings=codec,losesettings=standby", [](AdapterSettings& s) {
                     // A repeated losesettings word adds its group to those already named. That
                     // differs from a word such as loss, where the later one replaces the earlier.
                     s.uLaw = false;
                     s.standby = 5;
                 }}));

// The error quotes the whole word as given and then lists the accepted groups, so a new group
// changes this text too.
TEST(AdapterUpgradeLoseSettings, AnUnknownGroupIsNamedWithTheRange) {
    AdapterOptions o;
    std::string why;
    EXPECT_FALSE(parseAdapterOptions("losesettings=msn", o, &why));
    EXPECT_EQ(why,
              "adapter option losesettings=msn: losesettings must be one of all, switchtype, "
              "spid, numbers, standby, codec, calltype");
}

// Each record goes in as CR, CR, LF, the record and CR, all in a single receive. Fifteen CRs
// arrive in total, yet five lines are counted: an empty line is neither a record nor a bad one.
// The "dollar" knob makes the adapter take records right after ATUPG, so no Y is sent.
TEST(AdapterUpgrade, LoneCrsAndLineFeedsBetweenRecordsAreNoLines) {
    Adapter a(knobs("dollar"));
    a.receive("ATUPG\r");
    std::string file;
    for (const auto& l : firmwareLines())
        file += "\r\r\n" + l + "\r";
    EXPECT_EQ(a.receive(file), framed(kDone));
    EXPECT_EQ(a.firmwareLines(), 5);
    EXPECT_TRUE(a.upgraded());
}

// Gaps between records read as 0xFF; a later record wins over an earlier one.
TEST(AdapterUpgrade, FlatImageFillsGapsAndTakesTheLastWrite) {
    Adapter a(knobs("dollar"));
    a.receive("ATUPG\r");
    // The writes are AA BB at 0x10000, CC at 0x10004 and CC at 0x10001. The third replaces BB, and
    // nothing covers 0x10002 and 0x10003, which gives AA CC FF FF CC. The flat image begins at the
    // lowest address written, not at address 0.
    const std::uint8_t ab[] = {0xAA, 0xBB}, cc[] = {0xCC};
    for (const auto& l :
         {test::srecord('2', 0x10000, 3, ab, 2), test::srecord('2', 0x10004, 3, cc, 1),
          test::srecord('2', 0x10001, 3, cc, 1), test::srecord('9', 0, 2, nullptr, 0)})
        a.receive(l + "\r");
    // The addresses need three bytes and so S2 records; the S9 still ends the file and completes
    // the upgrade.
    EXPECT_TRUE(a.upgraded());
    EXPECT_EQ(a.image().begin()->first, 0x10000u);
    EXPECT_EQ(a.flatImage(), (std::vector<std::uint8_t>{0xAA, 0xCC, 0xFF, 0xFF, 0xCC}));
}

// One way of answering ATUPG. The two flags are checked against the text as well as against the
// adapter, so a case whose flags and text disagree fails by itself.
struct StartCase {
    const char* knob;
    std::string answer;
    bool starts;         // "starts:" in the answer
    bool takesFirmware;  // records right after ATUPG, without a Y; the answer ends in "$"
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.knob;
}

class AdapterUpgradeStart : public testing::TestWithParam<StartCase> {};

// Sends the records straight after ATUPG, without answering any question, and sees whether they
// are taken as firmware or as commands.
TEST_P(AdapterUpgradeStart, AnswersAtupgAndTakesRecordsOnlyWhenReady) {
    const StartCase& c = GetParam();
    Adapter a(knobs(c.knob));
    EXPECT_EQ(a.receive("ATUPG\r"), "ATUPG\r" + framed(c.answer));
    // The refusal contains "driver" too, so that word alone says nothing about whether the upgrade
    // begins; "starts:" does. None of the answers carries an OK.
    EXPECT_NE(c.answer.find("driver"), std::string::npos);
    EXPECT_EQ(c.answer.find("OK"), std::string::npos);
    EXPECT_EQ(c.answer.find("starts:") != std::string::npos, c.starts);
    EXPECT_EQ(c.answer.back() == '$', c.takesFirmware);
    EXPECT_EQ(a.inFirmwarePhase(), c.takesFirmware);
    const Lines fw = firmwareLines();
    const Lines got = answers(a, fw);
    if (c.takesFirmware) {
        EXPECT_EQ(got.back(), framed(kDone));
    } else {
        // Outside the transfer a record is an unknown command: echoed and answered with ERROR.
        // That holds for the first one too, which arrives while the question is open and is
        // neither Y nor N.
        for (std::size_t i = 0; i < fw.size(); ++i)
            EXPECT_EQ(got[i], fw[i] + "\r" + framed("ERROR"));
    }
    EXPECT_EQ(a.upgraded(), c.takesFirmware);
}

// The last argument names each case after its knob. The default case has an empty knob, which
// can't serve as a test name, so it is called "ask".
INSTANTIATE_TEST_SUITE_P(
    Knobs, AdapterUpgradeStart,
    testing::Values(StartCase{"", kAsk, true, false},
                    StartCase{"refuse", "Upgrade driver V1.3 locked: firmware kept (Y/N)?", false,
                              false},
                    StartCase{"dollar", "Upgrade driver V1.3 starts: send firmware $", true, true}),
    [](const auto& p) { return *p.param.knob ? std::string(p.param.knob) : std::string("ask"); });

// The refusal still ends in a question, so the first "Y" is accepted with OK, but it starts
// nothing. The second "Y" finds no question open and gets ERROR like any unknown command.
TEST(AdapterUpgrade, RefusalTakesItsAnswerAndUpgradesNothing) {
    Adapter a(knobs("refuse"));
    EXPECT_EQ(answers(a, {"ATUPG", "Y", "Y"}),
              (Lines{"ATUPG\r" + framed("Upgrade driver V1.3 locked: firmware kept (Y/N)?"),
                     "Y\r" + kOk, "Y\r" + framed("ERROR")}));
    EXPECT_FALSE(a.inFirmwarePhase());
}

// The "N" is accepted with a plain OK and the adapter is back to taking commands.
TEST(AdapterUpgrade, NoToTheEraseQuestionStartsNoTransfer) {
    Adapter a;
    EXPECT_EQ(answers(a, {"ATUPG", "N"})[1], "N\r" + kOk);
    EXPECT_FALSE(a.inFirmwarePhase());
}

// One damaged line in an otherwise good file, and the reason the adapter should give for it.
struct BadCase {
    const char* what;
    // Counted from 0, while the adapter counts from 1: a line at index 2 is reported as "Bad
    // record 3".
    std::size_t at;  // index in the good file's lines
    bool replaces;   // or goes in before it
    std::string line;
    std::string reason;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.what;
}

class AdapterUpgradeBadRecord : public testing::TestWithParam<BadCase> {};

// A bad record is reported at once, but the transfer goes on to the termination record, and only
// there is the upgrade declared failed.
TEST_P(AdapterUpgradeBadRecord, IsNamedAndTheUpgradeFails) {
    const BadCase& c = GetParam();
    Lines fw = firmwareLines();
    if (c.replaces)
        fw[c.at] = c.line;
    else
        fw.insert(fw.begin() + static_cast<std::ptrdiff_t>(c.at), c.line);
    Adapter a;
    answers(a, {"ATUPG", "Y"});
    std::string said;
    // Joining the answers to all lines also proves that the good records stay silent, as any extra
    // text would break the comparison.
    for (const auto& r : answers(a, fw))
        said += r;
    EXPECT_EQ(said, framed("Bad record " + std::to_string(c.at + 1) + ": " + c.reason) +
                        framed("Upgrade failed: 1 bad records"));
    EXPECT_EQ(a.badRecords(), 1);
    // Every other line still counts as good: 4 where the bad line replaces one of the five, 5
    // where it is added to them.
    EXPECT_EQ(a.goodRecords(), static_cast<int>(fw.size()) - 1);
    EXPECT_FALSE(a.upgraded());
    EXPECT_FALSE(a.inFirmwarePhase());
    // A failed upgrade leaves the old version in place, and the adapter takes commands again
    // without an N first.
    EXPECT_EQ(a.receive("ATI0\r"), "ATI0\r" + framed("ISDN TA V2.23 (emulated)") + kOk);
}

// Each line is wrong in one way. In the checksum case the bytes before the last add up to 0x192,
// whose low byte inverted is 6D, not 6E. The S5 record has a correct checksum but announces 2 data
// records after 3 have come. ATI0 is not run as a command during a transfer. A termination record
// with a wrong checksum still ends the file. The overlong line has an even number of characters,
// so its length alone is at fault.
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterUpgradeBadRecord,
    testing::Values(BadCase{"checksum", 2, true, "S1077AF00A0A0D006E", "checksum"},
                    BadCase{"oddLength", 1, false, "S1077AF00A0A0D006", "odd length"},
                    BadCase{"command", 3, false, "ATI0", "not a record"},
                    BadCase{"countDiffers", 4, false, "S5030002FA", "count differs"},
                    BadCase{"damagedTermination", 4, true, "S9030000FD", "checksum"},
                    BadCase{"tooLong", 1, false, "S1" + std::string(600, '0'), "too long"}),
    [](const auto& p) { return std::string(p.param.what); });

// The counterpart of the "countDiffers" case: 03 + 00 + 03 is 06, inverted F9, and the 3 matches
// the data records sent.
TEST(AdapterUpgrade, CountRecordThatAgreesIsGood) {
    Lines fw = firmwareLines();
    // Goes in just before the S9, when the data records have all been counted and the file is
    // still open.
    fw.insert(fw.end() - 1, "S5030003F9");
    Adapter a(knobs("dollar"));
    a.receive("ATUPG\r");
    EXPECT_EQ(answers(a, fw).back(), framed(kDone));
}

using Pieces = std::vector<Adapter::Said>;

// An upgrade followed up to its last line, with the pieces the adapter says then and the wait
// before each of them.
struct ProgramCase {
    const char* what;
    const char* knobs;
    std::string last;  // the termination line, or the file's own
    Pieces said;       // to the termination line
};

void PrintTo(const ProgramCase& c, std::ostream* os) {
    *os << c.what;
}

class AdapterUpgradeProgrammingTime : public testing::TestWithParam<ProgramCase> {};

// The answer to the termination record waits for the programming time, in
// place of the reply delay, also when it follows an answer of its own line.
TEST_P(AdapterUpgradeProgrammingTime, HoldsTheAnswerToTheTerminationRecord) {
    const ProgramCase& c = GetParam();
    Adapter a(knobs(c.knobs));
    // Here receive() is enough, as only the state matters. The firmware lines go through hear(),
    // which returns the pieces together with their waits.
    answers(a, {"ATUPG", "Y"});
    Lines fw = firmwareLines();
    if (!c.last.empty())
        fw.back() = c.last;
    // Stops one short of the end; the last line is sent in the check itself, because its answer is
    // the one that is timed.
    for (std::size_t i = 0; i + 1 < fw.size(); ++i)
        a.hear(fw[i] + "\r");
    EXPECT_EQ(a.hear(fw.back() + "\r"), c.said);
}

// Without a program word the final answer waits for the reply delay, 20 by default. With one, the
// programming time replaces the delay and is not added to it: 250, not 300. Pieces of one line
// with the same wait come as one, as in "failed"; in "failedSlowly" the waits are 20 and 4000, so
// the report on the record comes first and the verdict later. An explicit 0 means no wait, which
// is not the same as leaving the word out.
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterUpgradeProgrammingTime,
    testing::Values(
        ProgramCase{"byDefault", "", "", {{framed(kDone), 20}}},
        ProgramCase{"byDefaultTheDelay", "delay=70", "", {{framed(kDone), 70}}},
        ProgramCase{"knob", "program=250,delay=50", "", {{framed(kDone), 250}}},
        ProgramCase{"none", "program=0", "", {{framed(kDone), 0}}},
        ProgramCase{"sameAsTheDelay", "program=20", "", {{framed(kDone), 20}}},
        ProgramCase{
            "failed",
            "",
            "S9030000FD",
            {{framed("Bad record 5: checksum") + framed("Upgrade failed: 1 bad records"), 20}}},
        ProgramCase{"failedSlowly",
                    "program=4000",
                    "S9030000FD",
                    {{framed("Bad record 5: checksum"), 20},
                     {framed("Upgrade failed: 1 bad records"), 4000}}},
        ProgramCase{"acknowledged",
                    "ack=.,delay=30,program=900",
                    "",
                    {{framed("."), 30}, {framed(kDone), 900}}}),
    [](const auto& p) { return std::string(p.param.what); });

// The state moves on with the record: a Y or N that comes while the answer
// is still held is taken as the answer to it.
TEST(AdapterUpgrade, StateMovesOnWhileTheAnswerWaits) {
    // Nothing in this test lets time pass. The answer to the S9 is returned by hear() with its
    // wait and is dropped here, while the next line is already sent.
    Adapter a(knobs("dollar"));
    a.receive("ATUPG\r");
    for (const auto& l : firmwareLines())
        a.hear(l + "\r");
    EXPECT_TRUE(a.upgraded());
    EXPECT_FALSE(a.inFirmwarePhase());
    // Taken as the answer to the question about another file and accepted with OK; otherwise an
    // "N" would be an unknown command.
    EXPECT_EQ(a.hear("N\r"), (Pieces{{"N\r" + kOk, 20}}));
}

// Knobs that make the adapter speak during the transfer, with the exact answer to each line, the
// bad one included.
struct TalkCase {
    const char* knobs;
    std::string bad;  // put in as line 3, or none
    Lines said;       // to each line of the file (the last one's answer without its wait)
};

void PrintTo(const TalkCase& c, std::ostream* os) {
    *os << c.knobs << (c.bad.empty() ? "" : " with a bad line 3");
}

class AdapterUpgradeTalking : public testing::TestWithParam<TalkCase> {};

// Knobs for an adapter that talks during the transfer: each line gets its
// own answer, and the image is still the file's, byte for byte.
TEST_P(AdapterUpgradeTalking, AnswersEachLineAndKeepsTheImage) {
    // The Y is sent in each case, because none of these knobs changes how the upgrade starts.
    const TalkCase& c = GetParam();
    Adapter a(knobs(c.knobs));
    answers(a, {"ATUPG", "Y"});
    Lines fw = firmwareLines();
    if (!c.bad.empty())
        fw.insert(fw.begin() + 2, c.bad);
    EXPECT_EQ(answers(a, fw), c.said);
    // Holds with a bad line too: it is put in beside the file's own records and replaces none, so
    // the complete image still arrives although the upgrade fails.
    EXPECT_EQ(a.flatImage(), kImage);
    EXPECT_EQ(a.upgraded(), c.bad.empty());
    EXPECT_EQ(a.badRecords(), c.bad.empty() ? 0 : 1);
}

// Built when the program starts, from kImage, so it must stay below kImage in this file: globals
// of one file are initialised in the order they are written.
const Lines kFw = firmwareLines();
const std::string kUpgradeFailed = framed("Upgrade failed: 1 bad records");

// An errorat line is answered ERROR in place of its ack, but its record is still taken and the
// upgrade succeeds. Errorat=6 lies past the five lines and has no effect. Echoed firmware ends in
// CR LF, whereas a command is echoed with CR alone, and the echo comes before the ack. With
// "retry" the report ends in a question, yet the next line is taken as a record and not as its
// answer, and the upgrade still fails at the end.
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterUpgradeTalking,
    testing::Values(
        TalkCase{"ack=.",
                 "",
                 {framed("."), framed("."), framed("."), framed("."), framed(".") + framed(kDone)}},
        TalkCase{"ack=OK,errorat=2", "", {kOk, framed("ERROR"), kOk, kOk, kOk + framed(kDone)}},
        TalkCase{"errorat=5", "", {"", "", "", "", framed("ERROR") + framed(kDone)}},
        TalkCase{"errorat=6", "", {"", "", "", "", framed(kDone)}},
        TalkCase{"echofw",
                 "",
                 {kFw[0] + "\r\n", kFw[1] + "\r\n", kFw[2] + "\r\n", kFw[3] + "\r\n",
                  kFw[4] + "\r\n" + framed(kDone)}},
        TalkCase{"echofw,ack=OK",
                 "",
                 {kFw[0] + "\r\n" + kOk, kFw[1] + "\r\n" + kOk, kFw[2] + "\r\n" + kOk,
                  kFw[3] + "\r\n" + kOk, kFw[4] + "\r\n" + kOk + framed(kDone)}},
        TalkCase{
            "retry",
            "ATI0",
            {"", "", framed("Bad record 3: not a record. Retry <Y/N>?"), "", "", kUpgradeFailed}},
        // A bad line is bad whatever else the knobs say of it.
        TalkCase{"ack=.,errorat=3",
                 "S1077AF00A0A0D006E",
                 {framed("."), framed("."), framed("Bad record 3: checksum"), framed("."),
                  framed("."), framed(".") + kUpgradeFailed}}));

// Echoed as the bytes come, not when the line is whole; line feeds are not
// part of the line and not echoed.
TEST(AdapterUpgrade, EchoesFirmwareBytesAsTheyArrive) {
    // The record S9030000FC arrives in two parts with a line feed in the middle. The first part is
    // echoed before any CR has come, and the line feed is neither echoed nor does it spoil the
    // record.
    Adapter a(knobs("dollar,echofw"));
    a.receive("ATUPG\r");
    EXPECT_EQ(a.receive("S90\n30"), "S9030");
    EXPECT_EQ(a.receive("000FC\r"), "000FC\r\n" + framed(kDone));
    // A termination record alone makes a complete file, so this upgrade succeeds without any data.
    EXPECT_TRUE(a.upgraded());
}

// A second ATUPG starts afresh: image, counters, and the version answered.
TEST(AdapterUpgrade, NewUpgradeForgetsTheLastOne) {
    // Runs a good upgrade and then a failing one on the same adapter, so anything kept from the
    // first would show in the second.
    Adapter a(knobs("newversion=V9"));
    answers(a, concat({"ATUPG", "Y"}, firmwareLines()));
    ASSERT_TRUE(a.upgraded());
    EXPECT_EQ(a.receive("ATI\r"), "ATI\r" + framed("V9") + kOk);

    const std::uint8_t b = 7;
    // One good data record, then an S9 with a wrong checksum: 03 + 00 + 00 inverted is FC, not FD.
    // That makes the counts 1 and 1.
    answers(a, {"ATUPG", "Y", test::srecord('1', 0x100, 2, &b, 1), "S9030000FD"});
    EXPECT_FALSE(a.upgraded());
    EXPECT_EQ(a.goodRecords(), 1);
    EXPECT_EQ(a.badRecords(), 1);
    // One byte, with nothing left of the 40 from the first upgrade, although this one failed.
    EXPECT_EQ(a.flatImage(), std::vector<std::uint8_t>{7});
    // V9 belonged to the successful upgrade. After the failed one the adapter reports V2.23 again,
    // not the last version it had.
    EXPECT_EQ(a.receive("ATI\r"), "ATI\r" + framed("ISDN TA V2.23 (emulated)") + kOk);
}

// The scan, then the whole upgrade dialogue; firmware lines are step transfer.
struct Said {
    // Sent with a CR added. This type is a line to the adapter, unlike Adapter::Said, which is a
    // piece of its answer.
    std::string line;
    Step step;
};

// The opening ATE1 and ATI0 carry Step::None, so the early ATI0 is not mistaken for the ATI0 step
// after the upgrade: with mute=ati0 it must still be answered. With "dollar" there is no question
// and so no Y.
std::vector<Said> dialogue(bool dollar) {
    std::vector<Said> out{{"ATE1", Step::None}, {"ATI0", Step::None}, {"ATUPG", Step::Atupg}};
    if (!dollar)
        out.push_back({"Y", Step::Y});
    for (const auto& l : firmwareLines())
        out.push_back({l, Step::Transfer});
    for (const auto& [line, step] : std::vector<Said>{{"N", Step::N},
                                                      {"AT", Step::At},
                                                      {"ATI0", Step::Ati0},
                                                      {"ATH3", Step::Ath3},
                                                      {"ATZ", Step::Atz}})
        out.push_back({line, step});
    return out;
}

struct MuteCase {
    const char* knobs;
    // Where the muted step never comes, this is the one after it: "dollar,mute=y" sends no Y, so
    // the silence begins with the first record.
    Step from;  // the first step that goes unanswered
};

void PrintTo(const MuteCase& c, std::ostream* os) {
    *os << c.knobs;
}

class AdapterUpgradeMute : public testing::TestWithParam<MuteCase> {};

// Up to the step everything is answered as without the knob; the step's own
// line is only echoed (a record not even that); after it, nothing.
TEST_P(AdapterUpgradeMute, FallsSilentFromItsStepOn) {
    // Runs two adapters side by side through one dialogue, one without the mute knob. The expected
    // answers thus come from the plain adapter and need no list of their own.
    const MuteCase& c = GetParam();
    const bool dollar = std::string(c.knobs).find("dollar") != std::string::npos;
    // The plain adapter keeps "dollar", since otherwise the two would need different dialogues.
    Adapter plain(knobs(dollar ? "dollar" : "")), muted(knobs(c.knobs));
    bool silent = false;
    for (const auto& [line, step] : dialogue(dollar)) {
        const std::string normal = plain.receive(line + "\r");
        const std::string got = muted.receive(line + "\r");
        // Once silent, the muted adapter gives no echo either. The branch below compares steps by
        // their order, so the Step values must stay in the order of the dialogue; None is ruled
        // out first.
        if (silent) {
            EXPECT_EQ(got, "") << line;
        } else if (step != Step::None && step >= c.from) {
            EXPECT_EQ(got, step == Step::Transfer ? "" : line + "\r") << line;
            silent = true;
        } else {
            EXPECT_EQ(got, normal) << line;
        }
    }
    // Guards against a case that never reaches its step, which would otherwise pass with two
    // identical conversations.
    EXPECT_TRUE(silent);
    EXPECT_TRUE(muted.muted());
    EXPECT_TRUE(muted.upgraded()) << "it still takes everything in";
}

// One case for each step that can be muted, and one where the muted step is left out of the
// dialogue.
INSTANTIATE_TEST_SUITE_P(
    Knobs, AdapterUpgradeMute,
    testing::Values(MuteCase{"mute=atupg", Step::Atupg}, MuteCase{"mute=y", Step::Y},
                    MuteCase{"mute=transfer", Step::Transfer}, MuteCase{"mute=n", Step::N},
                    MuteCase{"mute=at", Step::At}, MuteCase{"mute=ati0", Step::Ati0},
                    MuteCase{"mute=ath3", Step::Ath3}, MuteCase{"mute=atz", Step::Atz},
                    MuteCase{"dollar,mute=y", Step::Transfer}),
    [](const auto& p) {
        // Test names may hold only letters, digits and underscores, so "dollar,mute=y" becomes
        // "dollar_mute_y".
        std::string name = p.param.knobs;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

// How many firmware lines are taken before the adapter goes, and what it still says to the Y.
struct VanishCase {
    long after;
    std::string yAnswer;
};

class AdapterUpgradeVanish : public testing::TestWithParam<VanishCase> {};

// Gone after the N-th firmware line: that line is taken, its answer is lost.
TEST_P(AdapterUpgradeVanish, TakesAndAnswersNothingMore) {
    const VanishCase& c = GetParam();
    Adapter a(knobs("vanish=" + std::to_string(c.after)));
    a.receive("ATUPG\r");
    EXPECT_EQ(a.receive("Y\r"), c.yAnswer);
    const Lines fw = firmwareLines();
    // Silence alone proves little here, since records go unanswered by default; the checks below
    // show where the adapter stopped. With 5 the silence does count, as the question after the
    // last record is missing.
    EXPECT_EQ(answers(a, fw), Lines(fw.size(), ""));
    EXPECT_TRUE(a.vanished());
    // The lines sent after it vanished are not counted: with 2, three more go out and the count
    // stays at 2.
    EXPECT_EQ(a.firmwareLines(), c.after);
    EXPECT_EQ(a.goodRecords(), c.after);
    // With 5 the whole file was taken before the adapter went, so the upgrade is complete although
    // nobody was told.
    EXPECT_EQ(a.upgraded(), c.after == 5);
    EXPECT_EQ(a.receive("AT\r"), "");
}

// With 0 the adapter is gone before the first record: the Y is echoed, but the text asking for the
// firmware is lost.
INSTANTIATE_TEST_SUITE_P(Table, AdapterUpgradeVanish,
                         testing::Values(VanishCase{0, "Y\r"},
                                         VanishCase{2, "Y\r" + framed(kErased)},
                                         VanishCase{5, "Y\r" + framed(kErased)}));

struct KnobCase {
    // Given to the parser unchanged. A leading "sim" is accepted and changes none of the options
    // compared.
    const char* words;
    std::optional<AdapterOptions> expect;  // none: an error
    // Empty by default, so the cases that parse can leave it out.
    std::string error = {};
};

void PrintTo(const KnobCase& c, std::ostream* os) {
    *os << c.words;
}

// Collects the options to compare into one tuple. A field missing from this list is not compared
// at all, so a new knob has to be added here for its cases to mean anything.
auto fields(const AdapterOptions& o) {
    return std::tuple(o.mode, o.versionLine, o.newVersionLine, o.replyDelay, o.chunk, o.chunkGap,
                      o.upgradeStart, o.mute, o.baud, o.holdEvery, o.holdMs, o.vanishAfter,
                      o.suspendAfter, o.loss, o.vanishOn, o.noise, o.lineEnds, o.bigReply,
                      o.programMs, o.ack, o.echoFirmware, o.errorAt, o.retry, o.late, o.repeat,
                      o.errorFor, o.answer, o.floodFrom, o.floodRate, o.floodEnds);
}

class AdapterUpgradeKnobWords : public testing::TestWithParam<KnobCase> {};

TEST_P(AdapterUpgradeKnobWords, ParseOrSayWhyNot) {
    const KnobCase& c = GetParam();
    AdapterOptions got;
    std::string why;
    const bool ok = parseAdapterOptions(c.words, got, &why);
    // A rejected word is checked by its message alone; what the options hold after a failure is
    // left open.
    if (!c.expect) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(why, c.error);
        return;
    }
    // Fatal, so the options are not compared after a failed parse, and the reason is printed.
    ASSERT_TRUE(ok) << why;
    EXPECT_TRUE(fields(got) == fields(*c.expect));
}

// Both ends of the range are tried in the table: 4000000 is taken, 4000001 and -1 are not, and
// neither is a number too long for 64 bits.
const std::string kBaudRule = "baud must be a whole number in 0..4000000";
// Both numbers and the slash are required: "5" and "/5" are refused, as is either number when it
// is out of range.
const std::string kHoldRule = "hold must be N/MS with N in 0..10000000 and MS in 0..600000";
// The rate may be left out together with its slash, but "5/" is refused. N starts at 1, so
// "flood=0" is an error and no way to switch it off.
const std::string kFloodRule =
    "flood must be N or N/RATE with N in 1..10000000 and RATE in 1..100000000";
using Start = AdapterOptions::UpgradeStart;

// Designated initialisers must follow the field order of AdapterOptions. Commands are stored in
// upper case, and a repeated errorfor command is kept once: four words give three entries. Noise
// takes exactly two hex digits, so "0" and "100" both fail. Numbers must be checked at full width:
// 4294967298 is 2^32 + 2 and would pass as 2 if cut to 32 bits, and 9223372036854775808 is one
// more than a signed 64-bit number holds. A flag given a value, like "echofw=1", counts as an
// unknown word.
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterUpgradeKnobWords,
    testing::Values(
        KnobCase{"sim,refuse", AdapterOptions{.upgradeStart = Start::Refuse}},
        KnobCase{"sim,dollar,newversion=V3 beta",
                 AdapterOptions{.newVersionLine = "V3 beta", .upgradeStart = Start::Dollar}},
        KnobCase{"sim,baud=115200,hold=100/40,vanish=0,mute=ati0",
                 AdapterOptions{.mute = Step::Ati0,
                                .baud = 115200,
                                .holdEvery = 100,
                                .holdMs = 40,
                                .vanishAfter = 0}},
        KnobCase{"baud=4000000,vanish=10000000,delay=600000,gap=0,chunk=10000000",
                 AdapterOptions{.replyDelay = 600000,
                                .chunk = 10000000,
                                .chunkGap = 0,
                                .baud = 4000000,
                                .vanishAfter = 10000000}},
        KnobCase{"vanishon=atstby=,noise=fF,nolineends,bigreply=47000",
                 AdapterOptions{
                     .vanishOn = "ATSTBY=", .noise = 0xFF, .lineEnds = false, .bigReply = 47000}},
        KnobCase{"noise=00,bigreply=1000000,bigreply=0", AdapterOptions{.noise = 0, .bigReply = 0}},
        KnobCase{
            "program=0,ack=. OK,echofw,errorat=1,retry",
            AdapterOptions{
                .programMs = 0, .ack = ". OK", .echoFirmware = true, .errorAt = 1, .retry = true}},
        KnobCase{"program=600000,errorat=10000000",
                 AdapterOptions{.programMs = 600000, .errorAt = 10000000}},
        KnobCase{"flood=10,floodends", AdapterOptions{.floodFrom = 10, .floodEnds = true}},
        KnobCase{"flood=10000000/100000000",
                 AdapterOptions{.floodFrom = 10000000, .floodRate = 100000000}},
        KnobCase{"flood=0", std::nullopt, "adapter option flood=0: " + kFloodRule},
        KnobCase{"flood=5/0", std::nullopt, "adapter option flood=5/0: " + kFloodRule},
        KnobCase{"flood=/5", std::nullopt, "adapter option flood=/5: " + kFloodRule},
        KnobCase{"flood=5/", std::nullopt, "adapter option flood=5/: " + kFloodRule},
        KnobCase{"flood", std::nullopt, "adapter option flood: " + kFloodRule},
        KnobCase{"floodends=1", std::nullopt, "unknown adapter option: floodends=1"},
        KnobCase{"suspend=0,loss=link",
                 AdapterOptions{.suspendAfter = 0, .loss = PortLoss::LinkLost}},
        KnobCase{"suspend=10000000,loss=device,loss=closed",
                 AdapterOptions{.suspendAfter = 10000000, .loss = PortLoss::ServerClosed}},
        KnobCase{"suspend=10000001", std::nullopt,
                 "adapter option suspend=10000001: suspend must be a whole number in 0..10000000"},
        KnobCase{"loss=gone", std::nullopt,
                 "adapter option loss=gone: loss must be one of device, closed, link"},
        KnobCase{"late=0,repeat=1", AdapterOptions{.late = 0, .repeat = 1}},
        KnobCase{"sim,late=600000,repeat=600000", AdapterOptions{.late = 600000, .repeat = 600000}},
        KnobCase{"errorfor=atspid0=,errorfor=AT&W,errorfor=ATP?,errorfor=at&w",
                 AdapterOptions{.errorFor = {"ATSPID0=", "AT&W", "ATP?"}}},
        KnobCase{"answer=atp?/P=99:Unknown,answer=ATSTBY?/",
                 AdapterOptions{.answer = {{"ATP?", "P=99:Unknown"}, {"ATSTBY?", ""}}}},
        // Only the first "/" ends the command; a later word for it wins.
        KnobCase{"answer=ATSPID0?/SPID0=1;&F,answer=ATI5/a/b,answer=ATI5/c",
                 AdapterOptions{.answer = {{"ATSPID0?", "SPID0=1;&F"}, {"ATI5", "c"}}}},
        KnobCase{"program=600001", std::nullopt,
                 "adapter option program=600001: program must be a whole number in 0..600000"},
        KnobCase{"program=-1", std::nullopt,
                 "adapter option program=-1: program must be a whole number in 0..600000"},
        KnobCase{"errorat=0", std::nullopt,
                 "adapter option errorat=0: errorat must be a whole number in 1..10000000"},
        KnobCase{"errorat=10000001", std::nullopt,
                 "adapter option errorat=10000001: errorat must be a whole number in 1..10000000"},
        KnobCase{"ack=", std::nullopt,
                 "adapter option ack=: ack must be some printable text, e.g. OK"},
        KnobCase{"ack=O\rK", std::nullopt,
                 "adapter option ack=O\rK: ack must be some printable text, e.g. OK"},
        KnobCase{"ack", std::nullopt,
                 "adapter option ack: ack must be some printable text, e.g. OK"},
        KnobCase{"echofw=1", std::nullopt, "unknown adapter option: echofw=1"},
        KnobCase{"retry=2", std::nullopt, "unknown adapter option: retry=2"},
        KnobCase{"baud=4000001", std::nullopt, "adapter option baud=4000001: " + kBaudRule},
        KnobCase{"baud=-1", std::nullopt, "adapter option baud=-1: " + kBaudRule},
        KnobCase{"baud=99999999999999999999", std::nullopt,
                 "adapter option baud=99999999999999999999: " + kBaudRule},
        KnobCase{"baud", std::nullopt, "adapter option baud: " + kBaudRule},
        KnobCase{"delay=600001", std::nullopt,
                 "adapter option delay=600001: delay must be a whole number in 0..600000"},
        KnobCase{"gap=2x", std::nullopt,
                 "adapter option gap=2x: gap must be a whole number in 0..600000"},
        KnobCase{"delay=-5", std::nullopt,
                 "adapter option delay=-5: delay must be a whole number in 0..600000"},
        KnobCase{"delay=9223372036854775808", std::nullopt,
                 "adapter option delay=9223372036854775808: delay must be a whole number in "
                 "0..600000"},
        KnobCase{"gap=4294967298", std::nullopt,
                 "adapter option gap=4294967298: gap must be a whole number in 0..600000"},
        KnobCase{"gap=", std::nullopt,
                 "adapter option gap=: gap must be a whole number in 0..600000"},
        KnobCase{"delay= 5", std::nullopt,
                 "adapter option delay= 5: delay must be a whole number in 0..600000"},
        KnobCase{"chunk=-1", std::nullopt,
                 "adapter option chunk=-1: chunk must be a whole number in 0..10000000"},
        KnobCase{"vanish=-1", std::nullopt,
                 "adapter option vanish=-1: vanish must be a whole number in 0..10000000"},
        KnobCase{"bigreply=1000001", std::nullopt,
                 "adapter option bigreply=1000001: bigreply must be a whole number in 0..1000000"},
        KnobCase{"bigreply=-47000", std::nullopt,
                 "adapter option bigreply=-47000: bigreply must be a whole number in 0..1000000"},
        KnobCase{"noise=100", std::nullopt,
                 "adapter option noise=100: noise must be a byte in hex, 00..FF"},
        KnobCase{"noise=0", std::nullopt,
                 "adapter option noise=0: noise must be a byte in hex, 00..FF"},
        KnobCase{"noise=-1", std::nullopt,
                 "adapter option noise=-1: noise must be a byte in hex, 00..FF"},
        KnobCase{"noise=0g", std::nullopt,
                 "adapter option noise=0g: noise must be a byte in hex, 00..FF"},
        KnobCase{
            "vanishon=", std::nullopt,
            "adapter option vanishon=: vanishon must be the beginning of a command, e.g. ATI3"},
        KnobCase{"nolineends=1", std::nullopt, "unknown adapter option: nolineends=1"},
        KnobCase{"chunk=10000001", std::nullopt,
                 "adapter option chunk=10000001: chunk must be a whole number in 0..10000000"},
        KnobCase{"vanish=10000001", std::nullopt,
                 "adapter option vanish=10000001: vanish must be a whole number in 0..10000000"},
        KnobCase{"hold=5", std::nullopt, "adapter option hold=5: " + kHoldRule},
        KnobCase{"hold=/5", std::nullopt, "adapter option hold=/5: " + kHoldRule},
        KnobCase{"hold=10000001/5", std::nullopt, "adapter option hold=10000001/5: " + kHoldRule},
        KnobCase{"hold=5/600001", std::nullopt, "adapter option hold=5/600001: " + kHoldRule},
        KnobCase{"hold=-1/5", std::nullopt, "adapter option hold=-1/5: " + kHoldRule},
        KnobCase{"hold=5/-1", std::nullopt, "adapter option hold=5/-1: " + kHoldRule},
        KnobCase{"mute=later", std::nullopt,
                 "adapter option mute=later: mute must be one of atupg, y, transfer, n, at, ati0, "
                 "ath3, atz"},
        KnobCase{"sim,refuse,fast", std::nullopt, "unknown adapter option: fast"}));

}  // namespace
}  // namespace isdnta::sim
