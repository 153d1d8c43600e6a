// The emulated adapter's settings: the queries the host reads after
// detection, the writes, storing with AT&W0&W1 and going back with ATZ, and
// the knobs that make a reply odd.
#include <gtest/gtest.h>

#include <set>

#include "sim/Adapter.h"

namespace isdnta::sim {
namespace {

// framed("OK") is "\r\nOK\r\n". Two frames in a row therefore meet as "\r\n\r\n", the blank line
// between an answer and its OK.
std::string framed(const std::string& s) {
    return "\r\n" + s + "\r\n";
}

// Constants of one source file are initialised in the order they are defined. These two have to
// stay above kSwitch, whose initialiser calls answer() and so reads kOk.
const std::string kOk = framed("OK");
const std::string kError = framed("ERROR");

// Turns a knob list into options. EXPECT_TRUE does not stop the test: a refused list is reported
// with the parser's reason, and the caller goes on with whatever the options then hold.
AdapterOptions knobs(const std::string& words) {
    AdapterOptions o;
    std::string why;
    EXPECT_TRUE(parseAdapterOptions(words, o, &why)) << why;
    return o;
}

// What the adapter sends back to one command, its echo included.
std::string ask(Adapter& a, const std::string& cmd) {
    // The one carriage return ends the command line. The echo that comes back keeps the letters as
    // typed, so expected strings start with cmd + "\r", even for a lower-case command.
    return a.receive(cmd + "\r");
}

// The answer to a query after its echo: the framed line and OK.
std::string answer(const std::string& line) {
    // answer("STBY=5") is "\r\nSTBY=5\r\n\r\nOK\r\n". The echo is left out because callers put it
    // in front themselves, and the timing tests expect the answer as a piece of its own.
    return framed(line) + kOk;
}

// The line is held bare; the test adds the echo, the framing and OK.
struct QueryCase {
    std::string cmd;
    std::string line;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. With it a failing row is shown by its command, not as a dump of bytes.
void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.cmd;
}

class AdapterSettingsQuery : public testing::TestWithParam<QueryCase> {};

TEST_P(AdapterSettingsQuery, AnswersTheDefaultsInOneFramedLine) {
    // The adapter is built anew for each row, without options, so the table holds the power-up
    // defaults and no row depends on another.
    const QueryCase& c = GetParam();
    Adapter a;
    EXPECT_EQ(ask(a, c.cmd), c.cmd + "\r" + answer(c.line));
}

// The last row shows that case is ignored in recognising a command but kept in the echo: "atp?"
// gets "atp?\r" and then the same answer as "ATP?".
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterSettingsQuery,
    testing::Values(QueryCase{"ATP?", "P= 6:Euro ISDN"}, QueryCase{"ATSPID0?", "SPID0="},
                    QueryCase{"ATSPID1?", "SPID1="}, QueryCase{"AT&ZI0?", "ZI0=1234567,SUB="},
                    QueryCase{"AT&ZI1?", "ZI1=7654321,SUB="},
                    QueryCase{"AT&ZO0?", "ZO0=1234567,SUB="},
                    QueryCase{"AT&ZO1?", "ZO1=7654321,SUB="}, QueryCase{"ATSTBY?", "STBY=5"},
                    QueryCase{"ATCODEC?", "CODEC=A_LAW"}, QueryCase{"AT&N?", "N=SPEECH"},
                    QueryCase{"ATI5", "KL3208 ISDN TA"}, QueryCase{"atp?", "P= 6:Euro ISDN"}));

// Walks the switch types 0 to 27, checks the form of each name, then writes the type and reads it
// back through the adapter. This ties switchTypeName() to what ATP? reports.
TEST(AdapterSettings, EverySwitchTypeHasAShortNameOfItsOwn) {
    Adapter a;
    // The set holds views, not copies, so it relies on the text behind switchTypeName() lasting
    // until the size is read after the loop.
    std::set<std::string_view> names;
    for (int type = 0; type <= 27; ++type) {
        const std::string_view name = switchTypeName(type);
        EXPECT_FALSE(name.empty()) << type;
        EXPECT_LE(name.size(), 16u) << type;
        // These characters separate the parts of an answer line, as in "P= 6:Euro ISDN" or
        // "ZI0=1234567,SUB=". A name containing one would make the line ambiguous to split.
        EXPECT_EQ(name.find_first_of(":=,"), std::string_view::npos) << name;
        names.insert(name);
        // Fatal, because the query below would report the previous type if this write failed. It
        // ends the whole test, not just this round.
        ASSERT_EQ(ask(a, "ATP=" + std::to_string(type)),
                  "ATP=" + std::to_string(type) + "\r" + kOk);
        // The answer has a blank after "P=" that the write does not have: "ATP=12" reads back as
        // "P= 12:Japan".
        EXPECT_EQ(ask(a, "ATP?"),
                  "ATP?\r" + answer("P= " + std::to_string(type) + ":" + std::string(name)));
    }
    // A set drops duplicates, so 28 entries for the 28 types 0 to 27 means that no two share a
    // name.
    EXPECT_EQ(names.size(), 28u);
    EXPECT_EQ(switchTypeName(6), "Euro ISDN");
    EXPECT_EQ(switchTypeName(12), "Japan");
}

struct WriteCase {
    std::string write;
    std::string query;
    std::string line;  // the query's line after the write
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.write;
}

class AdapterSettingsWrite : public testing::TestWithParam<WriteCase> {};

// Covers both halves of a write: its query shows the new value at once, while the stored settings
// stay at their defaults until a store command. After "ATP=18" the query says 18 and stored()
// still holds 6.
TEST_P(AdapterSettingsWrite, IsTakenAndShownByItsQuery) {
    const WriteCase& c = GetParam();
    Adapter a;
    EXPECT_EQ(ask(a, c.write), c.write + "\r" + kOk);
    EXPECT_EQ(ask(a, c.query), c.query + "\r" + answer(c.line));
    EXPECT_EQ(a.stored(), AdapterSettings{});
}

// In a number write, "*" parts the number from the subaddress, and either side may be empty:
// "4711*12" reads back as "4711,SUB=12", "*9" as ",SUB=9" and "99*" as "99,SUB=". The SPID of 20
// digits is the longest accepted here; the malformed table refuses one of 21.
INSTANTIATE_TEST_SUITE_P(Table, AdapterSettingsWrite,
                         testing::Values(WriteCase{"ATP=18", "ATP?", "P= 18:Euro NT"},
                                         WriteCase{"ATP=0", "ATP?", "P= 0:Auto"},
                                         WriteCase{"ATSPID0=01234567890123456789", "ATSPID0?",
                                                   "SPID0=01234567890123456789"},
                                         WriteCase{"ATSPID1=5551212", "ATSPID1?", "SPID1=5551212"},
                                         WriteCase{"AT&ZI0=4711*12", "AT&ZI0?", "ZI0=4711,SUB=12"},
                                         WriteCase{"AT&ZI1=*9", "AT&ZI1?", "ZI1=,SUB=9"},
                                         WriteCase{"AT&ZO0=88", "AT&ZO0?", "ZO0=88,SUB="},
                                         WriteCase{"AT&ZO1=99*", "AT&ZO1?", "ZO1=99,SUB="},
                                         WriteCase{"ATSTBY=10", "ATSTBY?", "STBY=10"},
                                         WriteCase{"ATSTBY=3", "ATSTBY?", "STBY=3"},
                                         WriteCase{"ATCODEC=1", "ATCODEC?", "CODEC=U_LAW"},
                                         WriteCase{"ATCODEC=0", "ATCODEC?", "CODEC=A_LAW"},
                                         WriteCase{"AT&N1", "AT&N?", "N=3.1K_AUDIO"},
                                         WriteCase{"AT&N0", "AT&N?", "N=SPEECH"}));

class AdapterSettingsMalformed : public testing::TestWithParam<const char*> {};

// Looks at pending() as well as the reply, so a write that answers ERROR after changing part of
// the settings would fail here.
TEST_P(AdapterSettingsMalformed, IsRefusedAndChangesNothing) {
    const std::string write = GetParam();
    Adapter a;
    EXPECT_EQ(ask(a, write), write + "\r" + kError);
    EXPECT_EQ(a.pending(), AdapterSettings{});
}

// Some rows sit just past a limit: -1 and 28 around the types 0 to 27, a SPID of 21 digits, number
// index 2 where 0 and 1 exist. "ATP= 6" is refused although the answer to ATP? is written with
// that blank. An empty value is an error for ATP, ATSTBY and ATCODEC, but not for a SPID.
INSTANTIATE_TEST_SUITE_P(Table, AdapterSettingsMalformed,
                         testing::Values("ATP=-1", "ATP=28", "ATP=", "ATP=6x", "ATP= 6",
                                         "ATSPID0=12a", "ATSPID1=012345678901234567890",
                                         "AT&ZI0=12*3*4", "AT&ZI0=12a", "AT&ZO1=1*x", "AT&ZI2=1",
                                         "ATSTBY=256", "ATSTBY=", "ATSTBY=five", "ATCODEC=2",
                                         "ATCODEC=", "AT&N2", "AT&N", "AT&N?1"));

TEST(AdapterSettings, AnEmptySpidClearsIt) {
    Adapter a;
    // The default SPID is empty too, so it is filled first; otherwise the empty answer at the end
    // would prove nothing.
    ask(a, "ATSPID0=123");
    EXPECT_EQ(ask(a, "ATSPID0="), "ATSPID0=\r" + kOk);
    EXPECT_EQ(ask(a, "ATSPID0?"), "ATSPID0?\r" + answer("SPID0="));
}

TEST(AdapterSettings, StoreKeepsPendingAndResetGoesBackToStored) {
    // The values differ from the defaults (type 12 against 6, standby 7 against 5), so a lost or
    // undone write shows up in the comparisons below.
    const char* const writes[] = {"ATP=12",   "ATSPID1=42", "AT&ZO0=3*4",
                                  "ATSTBY=7", "ATCODEC=1",  "AT&N1"};
    Adapter a;
    for (const char* w : writes)
        ASSERT_EQ(ask(a, w), w + std::string("\r") + kOk);
    // A copy, not a reference: it has to keep these values while the adapter is reset and written
    // again.
    const AdapterSettings written = a.pending();
    EXPECT_EQ(written.switchType, 12);
    EXPECT_EQ(written.spid[1], "42");
    // The outer parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(written.outgoing[0], (AdapterSettings::Number{"3", "4"}));
    EXPECT_EQ(written.standby, 7);
    EXPECT_TRUE(written.uLaw);
    EXPECT_TRUE(written.audio31k);

    // Unstored writes are lost on ATZ.
    EXPECT_EQ(ask(a, "ATZ"), "ATZ\r" + kOk);
    EXPECT_EQ(a.pending(), AdapterSettings{});
    EXPECT_EQ(ask(a, "ATP?"), "ATP?\r" + answer("P= 6:Euro ISDN"));

    // The reset undid the first round, so the same writes are sent again. Their replies were
    // checked above and are ignored here.
    for (const char* w : writes)
        ask(a, w);
    EXPECT_EQ(ask(a, "AT&W0&W1"), "AT&W0&W1\r" + kOk);
    EXPECT_EQ(a.stored(), written);
    // These two writes pull pending away from stored, which gives the next ATZ something to undo:
    // standby goes from 7 to 9 and back to 7.
    ask(a, "ATP=1");
    ask(a, "ATSTBY=9");
    EXPECT_NE(a.pending(), written);
    EXPECT_EQ(a.stored(), written);
    ask(a, "ATZ");
    EXPECT_EQ(a.pending(), written);
    EXPECT_EQ(ask(a, "ATSTBY?"), "ATSTBY?\r" + answer("STBY=7"));
}

// Options given at construction fill both sets, so an ATZ straight after power-up has nothing to
// change. Index 1 of incoming is what AT&ZI1? reads, with the number first and the subaddress
// second.
TEST(AdapterSettings, PowerUpSettingsAreStoredAndPending) {
    AdapterOptions o;
    o.settings.switchType = 27;
    o.settings.incoming[1] = {"99", "1"};
    Adapter a(o);
    EXPECT_EQ(a.stored(), o.settings);
    EXPECT_EQ(a.pending(), o.settings);
    EXPECT_EQ(ask(a, "ATP?"), "ATP?\r" + answer("P= 27:Test Line"));
    EXPECT_EQ(ask(a, "AT&ZI1?"), "AT&ZI1?\r" + answer("ZI1=99,SUB=1"));
}

// changesPending defaults to false, so a row sets it only where the write is expected to be taken
// in spite of the knob.
struct KnobCase {
    const char* words;
    std::string cmd;
    std::string after;  // what follows the echo
    bool changesPending = false;
};

void PrintTo(const KnobCase& c, std::ostream* os) {
    *os << c.words << " " << c.cmd;
}

class AdapterSettingsKnob : public testing::TestWithParam<KnobCase> {};

TEST_P(AdapterSettingsKnob, ShapesTheAnswer) {
    const KnobCase& c = GetParam();
    Adapter a(knobs(c.words));
    EXPECT_EQ(ask(a, c.cmd), c.cmd + "\r" + c.after);
    // Compares the whole settings with the defaults, so a row also catches a refused or silenced
    // write that altered some other field.
    EXPECT_EQ(a.pending() != AdapterSettings{}, c.changesPending);
}

// Besides single knobs, the table fixes which one wins when two meet. errorfor goes before
// noreply, psilent and answer; noreply and other go before answer; a given answer is sent as it
// stands, untouched by noequals, but noise still gets into its frames. errorfor matches the
// beginning of a command in either case, so "ATSPID0=" also catches "atspid0=12a" but leaves the
// query ATSPID0? alone.
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterSettingsKnob,
    testing::Values(
        KnobCase{"sim,model=KLX3308 ISDN TA", "ATI5", answer("KLX3308 ISDN TA")},
        KnobCase{"sim,noreply=ATSTBY?", "ATSTBY?", ""},
        KnobCase{"sim,noreply=ATSTBY?", "ATCODEC?", answer("CODEC=A_LAW")},
        KnobCase{"sim,noreply=atp?,noreply=ATI5", "ATI5", ""},
        KnobCase{"sim,noreply=atp?,noreply=ATI5", "ATP?", ""},
        KnobCase{"sim,noequals=ATP?", "ATP?", answer("P 6 Euro ISDN")},
        KnobCase{"sim,noequals=AT&ZI1?", "AT&ZI1?", answer("ZI1 7654321,SUB ")},
        KnobCase{"sim,noequals=AT&ZI1?", "AT&ZI0?", answer("ZI0=1234567,SUB=")},
        KnobCase{"sim,noequals=ATSTBY?", "ATSTBY?", answer("STBY 5")},
        KnobCase{"sim,perror", "ATP=6", kError},
        KnobCase{"sim,perror", "ATP?", answer("P= 6:Euro ISDN")},
        KnobCase{"sim,psilent", "ATP=6", ""}, KnobCase{"sim,psilent", "ATSTBY=9", kOk, true},
        KnobCase{"sim,other", "ATP?", kError}, KnobCase{"sim,other", "ATI5", kError},
        KnobCase{"sim,other", "ATP=1", kError},
        KnobCase{"errorfor=ATSPID0=", "ATSPID0=123", kError},
        KnobCase{"errorfor=ATSPID0=", "atspid0=12a", kError},
        KnobCase{"errorfor=ATSPID0=", "ATSPID1=123", kOk, true},
        KnobCase{"errorfor=ATSPID0=", "ATSPID0?", answer("SPID0=")},
        KnobCase{"errorfor=at&zi0=", "AT&ZI0=4711*12", kError},
        KnobCase{"errorfor=AT&Z", "AT&ZO1?", kError}, KnobCase{"errorfor=ATP?", "ATP?", kError},
        KnobCase{"errorfor=ATI", "ATI5", kError},
        // Only settings commands: the rest answer as ever.
        KnobCase{"errorfor=AT", "ATE1", kOk},
        KnobCase{"errorfor=ATI", "ATI3", answer("ISDN TA V2.23 (emulated)")},
        KnobCase{"errorfor=AT", "AT&W2", kError},
        KnobCase{"errorfor=ATP?,noreply=ATP?", "ATP?", kError},
        KnobCase{"errorfor=ATP=,psilent", "ATP=6", kError},
        KnobCase{"errorfor=ATP?,answer=ATP?/P=99:Unknown", "ATP?", kError},
        KnobCase{"errorfor=ATP=,other", "ATP?", kError},
        KnobCase{"answer=ATP?/P=99:Unknown", "atp?", answer("P=99:Unknown")},
        KnobCase{"answer=ATP?/P=99:Unknown", "ATSTBY?", answer("STBY=5")},
        KnobCase{"answer=atstby?/STBY=99", "ATSTBY?", answer("STBY=99")},
        KnobCase{"answer=ATSPID0?/SPID0=1;&F", "ATSPID0?", answer("SPID0=1;&F")},
        KnobCase{"answer=ATI5/", "ATI5", answer("")},
        KnobCase{"answer=ATP?/P=99:Unknown,noequals=ATP?", "ATP?", answer("P=99:Unknown")},
        KnobCase{"answer=ATP?/P=99:Unknown,noreply=ATP?", "ATP?", ""},
        KnobCase{"answer=ATP?/P=99:Unknown,noise=00", "ATP?",
                 "\r\n" + std::string(1, '\0') + "P=99:Unknown\r\n\r\n" + std::string(1, '\0') +
                     "OK\r\n"},
        KnobCase{"answer=ATP?/P=99:Unknown,other", "ATP?", kError}));

// The knob word cannot hold a comma; the field can.
TEST(AdapterSettings, AnAnswerGivenInProcessMayHoldCommas) {
    AdapterOptions o;
    // The key is in upper case, yet the lower-case query below finds it.
    o.answer["AT&ZI0?"] = "ZI0=1,SUB=2,3";
    Adapter a(o);
    EXPECT_EQ(ask(a, "at&zi0?"), "at&zi0?\r" + answer("ZI0=1,SUB=2,3"));
}

// A write the psilent and perror knobs swallow changes nothing either.
TEST(AdapterSettings, RefusedSwitchTypeWritesChangeNothing) {
    for (const char* words : {"perror", "psilent"}) {
        Adapter a(knobs(words));
        // The type has to differ from the default 6: writing 6 would leave pending the same
        // whether or not the write was taken.
        ask(a, "ATP=12");
        EXPECT_EQ(a.pending().switchType, 6) << words;
    }
}

using Pieces = std::vector<Adapter::Said>;

// Each piece holds its text, its time and, where given, a true flag for an answer sent out of
// turn. Text that goes out together is one piece, so how the reply is split is part of what is
// checked.
struct TimingCase {
    const char* words;
    std::string cmd;
    Pieces said;  // to the command, echo included
};

void PrintTo(const TimingCase& c, std::ostream* os) {
    *os << c.words << " " << c.cmd;
}

class AdapterSettingsTiming : public testing::TestWithParam<TimingCase> {};

// late and repeat move a settings answer out of turn; the echo and other
// commands keep the reply delay.
TEST_P(AdapterSettingsTiming, SaysTheAnswerAtItsTimes) {
    const TimingCase& c = GetParam();
    Adapter a(knobs(c.words));
    // hear() returns the pieces with their times, where receive(), used by ask(), returns only the
    // bytes.
    EXPECT_EQ(a.hear(c.cmd + "\r"), c.said);
}

const std::string kSwitch = answer("P= 6:Euro ISDN");

// late replaces the reply delay instead of adding to it: with late=0 and delay=50 the answer is
// due at 0, before its own echo at 50. repeat counts from the first answer, so repeat=100 gives 20
// + 100 = 120, or 1500 + 100 = 1600 together with late=1500. An ERROR to a settings command is
// moved as well, but the one to the unknown ATX is not, nor is one caused by other.
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterSettingsTiming,
    testing::Values(
        TimingCase{"late=1500", "ATP?", {{"ATP?\r", 20}, {kSwitch, 1500, true}}},
        TimingCase{"late=1500", "ATSTBY=9", {{"ATSTBY=9\r", 20}, {kOk, 1500, true}}},
        TimingCase{"late=1500", "AT&W", {{"AT&W\r", 20}, {kOk, 1500, true}}},
        TimingCase{"late=1500", "ATP=99", {{"ATP=99\r", 20}, {kError, 1500, true}}},
        TimingCase{
            "late=0,delay=50", "ATI5", {{"ATI5\r", 50}, {answer("KL3208 ISDN TA"), 0, true}}},
        // The same time as the reply delay, still out of turn.
        TimingCase{"late=20", "ATP?", {{"ATP?\r", 20}, {kSwitch, 20, true}}},
        TimingCase{"late=1500", "ATE1", {{"ATE1\r" + kOk, 20}}},
        TimingCase{"late=1500", "ATX", {{"ATX\r" + kError, 20}}},
        TimingCase{"late=1500,other", "ATP?", {{"ATP?\r" + kError, 20}}},
        TimingCase{"repeat=100", "ATP?", {{"ATP?\r" + kSwitch, 20}, {kSwitch, 120, true}}},
        TimingCase{"repeat=100", "ATSTBY=9", {{"ATSTBY=9\r" + kOk, 20}, {kOk, 120, true}}},
        TimingCase{"repeat=100,late=1500",
                   "ATP?",
                   {{"ATP?\r", 20}, {kSwitch, 1500, true}, {kSwitch, 1600, true}}},
        TimingCase{"repeat=100,errorfor=AT&W",
                   "AT&W0&W1",
                   {{"AT&W0&W1\r" + kError, 20}, {kError, 120, true}}},
        TimingCase{"repeat=100", "ATI0", {{"ATI0\r" + answer("ISDN TA V2.23 (emulated)"), 20}}},
        // Nothing said, nothing to say again.
        TimingCase{"repeat=100,psilent", "ATP=1", {{"ATP=1\r", 20}}},
        TimingCase{"repeat=100,noreply=ATP?", "ATP?", {{"ATP?\r", 20}}}));

TEST(AdapterSettings, EchoOffLeavesOnlyTheAnswersOutOfTurn) {
    Adapter a(knobs("late=1500,repeat=100"));
    a.receive("ATE0\r");
    // The pieces come in the order of the commands, not of their times: the OK to ATE1 is due at
    // 20 but stands last. With echo off ATP? leaves no piece at 20, not even an empty one, and
    // ATE1 is not echoed either, as echo was still off when it arrived.
    EXPECT_EQ(a.hear("ATP?\rATE1\r"),
              (Pieces{{kSwitch, 1500, true}, {kSwitch, 1600, true}, {kOk, 20}}));
}

struct BadKnob {
    const char* words;
    std::string error;
};

void PrintTo(const BadKnob& c, std::ostream* os) {
    *os << c.words;
}

class AdapterSettingsBadKnob : public testing::TestWithParam<BadKnob> {};

TEST_P(AdapterSettingsBadKnob, IsNamedWithItsRule) {
    AdapterOptions o;
    std::string why;
    EXPECT_FALSE(parseAdapterOptions(GetParam().words, o, &why));
    // The whole message is compared, so a change to the parser's wording or to the order of its
    // command list has to be made in this table too.
    EXPECT_EQ(why, GetParam().error);
}

// ATI5 is left out because the noequals message lists only these ten queries; the noreply and
// answer rows append ", ATI5" themselves.
const std::string kQueries =
    "ATP?, ATSPID0?, ATSPID1?, AT&ZI0?, AT&ZI1?, AT&ZO0?, AT&ZO1?, ATSTBY?, ATCODEC?, AT&N?";

// late may be 0 but repeat starts at 1, and 600001 is one past the limit of both. A knob without
// its value is not treated alike everywhere: a bare "late" gets the range message, a bare "model"
// counts as an unknown option, and so does "perror=1", a switch given a value. For answer, a tab
// and the byte 0x7F stand for text that is not printable.
INSTANTIATE_TEST_SUITE_P(
    Table, AdapterSettingsBadKnob,
    testing::Values(
        BadKnob{"sim,noreply=ATX?",
                "adapter option noreply=ATX?: noreply must be one of " + kQueries + ", ATI5"},
        BadKnob{"noreply=",
                "adapter option noreply=: noreply must be one of " + kQueries + ", ATI5"},
        BadKnob{"noequals=ATI5",
                "adapter option noequals=ATI5: noequals must be one of " + kQueries},
        BadKnob{"noequals=ATP", "adapter option noequals=ATP: noequals must be one of " + kQueries},
        BadKnob{"model=", "adapter option model=: model must be some text"},
        BadKnob{"late=-1", "adapter option late=-1: late must be a whole number in 0..600000"},
        BadKnob{"late=600001",
                "adapter option late=600001: late must be a whole number in 0..600000"},
        BadKnob{"late", "adapter option late: late must be a whole number in 0..600000"},
        BadKnob{"repeat=0", "adapter option repeat=0: repeat must be a whole number in 1..600000"},
        BadKnob{"repeat=600001",
                "adapter option repeat=600001: repeat must be a whole number in 1..600000"},
        BadKnob{"errorfor=",
                "adapter option errorfor=: errorfor must be the beginning of a "
                "settings command, e.g. ATSPID0="},
        BadKnob{"errorfor=SPID0=",
                "adapter option errorfor=SPID0=: errorfor must be the "
                "beginning of a settings command, e.g. ATSPID0="},
        BadKnob{"errorfor=ATP=\r",
                "adapter option errorfor=ATP=\r: errorfor must be the "
                "beginning of a settings command, e.g. ATSPID0="},
        BadKnob{"answer=ATP?",
                "adapter option answer=ATP?: answer must be CMD/TEXT with CMD one "
                "of " +
                    kQueries + ", ATI5 and TEXT printable"},
        BadKnob{"answer=ATX?/1",
                "adapter option answer=ATX?/1: answer must be CMD/TEXT with CMD "
                "one of " +
                    kQueries + ", ATI5 and TEXT printable"},
        BadKnob{"answer=/P=1",
                "adapter option answer=/P=1: answer must be CMD/TEXT with CMD "
                "one of " +
                    kQueries + ", ATI5 and TEXT printable"},
        BadKnob{"answer=ATP?/P=\t6",
                "adapter option answer=ATP?/P=\t6: answer must be CMD/TEXT "
                "with CMD one of " +
                    kQueries + ", ATI5 and TEXT printable"},
        BadKnob{"answer=ATP?/P=6\x7F",
                "adapter option answer=ATP?/P=6\x7F: answer must be "
                "CMD/TEXT with CMD one of " +
                    kQueries + ", ATI5 and TEXT printable"},
        BadKnob{"model", "unknown adapter option: model"},
        BadKnob{"perror=1", "unknown adapter option: perror=1"}));

}  // namespace
}  // namespace isdnta::sim
