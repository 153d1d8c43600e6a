// The settings knobs through the in-process port, in virtual time: when each
// reply arrives, with late and repeated answers going out among the later
// commands' replies, each whole, and what errorfor leaves of the settings.
#include <gtest/gtest.h>

#include "platform/VirtualLoop.h"
#include "sim/SimPort.h"

namespace isdnta::sim {
namespace {

using Heard = std::vector<std::pair<Millis, std::string>>;

// A line end goes both before and after the text, so two framed texts in a row have an empty line
// between them: framed("STBY=5") + kOk is "\r\nSTBY=5\r\n\r\nOK\r\n".
std::string framed(const std::string& s) {
    return "\r\n" + s + "\r\n";
}

const std::string kOk = framed("OK");
const std::string kError = framed("ERROR");
// The power-up answer to ATP? with its closing OK, 24 bytes in all. The cases with chunk=10 spell
// out the same bytes in pieces, so a change here has to be made there too.
const std::string kSwitch = framed("P= 6:Euro ISDN") + kOk;
const std::string kStandby = framed("STBY=5") + kOk;

// Fields other than the switch type keep their defaults, so comparing with the result also shows
// that a command changed nothing else.
AdapterSettings switchType(int type) {
    AdapterSettings s;
    s.switchType = type;
    return s;
}

struct TimedCase {
    const char* what;
    const char* knobs;
    // Times count from the start of the loop and must not go down, because the test runs the loop
    // forward by the difference.
    Heard writes;  // at, what the host writes
    // One entry for each call of the receiver, so the split counts as well as the bytes: an echo
    // and its answer in one delivery differ from the same bytes in two.
    Heard heard;   // every delivery, at its time
    // Left out of a case, this and `stored` expect the default settings, so a refused write must
    // leave no trace.
    AdapterSettings pending{};
    AdapterSettings stored{};
};

// GoogleTest finds this by the argument's type, so it stays in TimedCase's namespace; a failure
// then prints the case's name.
void PrintTo(const TimedCase& c, std::ostream* os) {
    *os << c.what;
}

class SimSettingsKnob : public testing::TestWithParam<TimedCase> {};

TEST_P(SimSettingsKnob, DeliversEachReplyWholeAtItsTime) {
    const TimedCase& c = GetParam();
    VirtualLoop loop;
    SimPorts ports{loop};
    AdapterOptions o;
    std::string why;
    ASSERT_TRUE(parseAdapterOptions(c.knobs, o, &why)) << why;
    Adapter& adapter = ports.add(1, o);
    Heard heard;
    // The receiver refers to `heard` and `loop`, both declared earlier, so they outlive the
    // connection.
    auto conn = ports.open(1, [&](std::string b) { heard.push_back({loop.now(), b}); });
    for (const auto& [at, bytes] : c.writes) {
        // With writes at 0 and 1000 the loop runs for 0 ms, then 1000 ms; replies due in between
        // are delivered before the next write.
        loop.runFor(at - loop.now());
        conn->write(bytes);
    }
    // Longer than the slowest reply in the table (late=1500 and repeat=100 end 1600 ms after the
    // write), so a delivery too many would be heard as well.
    loop.runFor(10000);
    EXPECT_EQ(heard, c.heard);
    // Both are read only after the whole run: they show the end state, not what each command did
    // on its way.
    EXPECT_EQ(adapter.pending(), c.pending);
    EXPECT_EQ(adapter.stored(), c.stored);
}

// Without other knobs a reply comes 20 ms after its write. `late` counts from the write and not
// from the echo: written at 1000, the answer lands at 2500. `repeat` counts from the start of the
// first answer: 20 gives 120, and 1500 gives 1600. With chunk=10,gap=10 the 29 bytes of echo and
// answer go out as 10, 10 and 9 at 20, 30 and 40. `errorfor` matches the start of a command in
// either case, and the whole line is refused: AT&W also stops AT&W0&W1. The names in `what` become
// test names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SimSettingsKnob,
    testing::Values(
        // The host waits a second for an answer, then goes on.
        TimedCase{"lateLandsAfterTheNextEcho",
                  "late=1500",
                  {{0, "ATP?\r"}, {1000, "ATSTBY?\r"}},
                  {{20, "ATP?\r"}, {1020, "ATSTBY?\r"}, {1500, kSwitch}, {2500, kStandby}}},
        TimedCase{"lateLeavesOtherCommandsInTurn",
                  "late=1500",
                  {{0, "ATP=12\r"}, {1000, "ATE1\r"}},
                  {{20, "ATP=12\r"}, {1020, "ATE1\r" + kOk}, {1500, kOk}},
                  switchType(12)},
        TimedCase{"lateZeroStillFollowsTheEcho",
                  "late=0,delay=50",
                  {{0, "ATP?\r"}},
                  {{50, "ATP?\r"}, {50, kSwitch}}},
        TimedCase{"repeatSaysTheAnswerTwice",
                  "repeat=100",
                  {{0, "ATP?\r"}},
                  {{20, "ATP?\r" + kSwitch}, {120, kSwitch}}},
        // Commands as the settings walk sends them, every 22 ms.
        TimedCase{"repeatsGoAmongLaterReplies",
                  "repeat=100",
                  {{0, "ATP?\r"}, {22, "ATSTBY?\r"}, {44, "ATE1\r"}},
                  {{20, "ATP?\r" + kSwitch},
                   {42, "ATSTBY?\r" + kStandby},
                   {64, "ATE1\r" + kOk},
                   {120, kSwitch},
                   {142, kStandby}}},
        TimedCase{"lateAndRepeated",
                  "late=1500,repeat=100",
                  {{0, "ATP=12\r"}, {50, "AT&W0&W1\r"}},
                  {{20, "ATP=12\r"},
                   {70, "AT&W0&W1\r"},
                   {1500, kOk},
                   {1550, kOk},
                   {1600, kOk},
                   {1650, kOk}},
                  switchType(12),
                  switchType(12)},
        // ATE1's reply is due at 115, before the repeat (120): it goes
        // first, whole, and the repeat follows it.
        TimedCase{"aLaterReplyDueFirstGoesFirst",
                  "repeat=100,chunk=10,gap=10",
                  {{0, "ATP?\r"}, {95, "ATE1\r"}},
                  {{20, "ATP?\r\r\nP= "},
                   {30, "6:Euro ISD"},
                   {40, "N\r\n\r\nOK\r\n"},
                   {115, "ATE1\r\r\nOK\r"},
                   {125, "\n"},
                   {125, "\r\nP= 6:Eur"},
                   {135, "o ISDN\r\n\r\n"},
                   {145, "OK\r\n"}}},
        // Due at 125, in the middle of the repeat: it waits for its end.
        TimedCase{"aReplyWaitsForTheOneGoingOut",
                  "repeat=100,chunk=10,gap=10",
                  {{0, "ATP?\r"}, {105, "ATE1\r"}},
                  {{20, "ATP?\r\r\nP= "},
                   {30, "6:Euro ISD"},
                   {40, "N\r\n\r\nOK\r\n"},
                   {120, "\r\nP= 6:Eur"},
                   {130, "o ISDN\r\n\r\n"},
                   {140, "OK\r\n"},
                   {140, "ATE1\r\r\nOK\r"},
                   {150, "\n"}}},
        TimedCase{"errorforRefusesTheWrite",
                  "errorfor=ATSPID0=",
                  {{0, "ATSPID0=123\r"}, {100, "ATP=12\r"}},
                  {{20, "ATSPID0=123\r" + kError}, {120, "ATP=12\r" + kOk}},
                  switchType(12)},
        TimedCase{"errorforRefusesTheNumberWrite",
                  "errorfor=at&zi0=",
                  {{0, "AT&ZI0=4711*12\r"}},
                  {{20, "AT&ZI0=4711*12\r" + kError}}},
        // ATZ goes back to what is stored: still the power-up settings.
        TimedCase{"errorforRefusesTheStore",
                  "errorfor=AT&W",
                  {{0, "ATP=12\r"}, {100, "AT&W0&W1\r"}, {200, "ATZ\r"}},
                  {{20, "ATP=12\r" + kOk}, {120, "AT&W0&W1\r" + kError}, {220, "ATZ\r" + kOk}}},
        TimedCase{
            "errorforRefusesTheQuery", "errorfor=ATP?", {{0, "ATP?\r"}}, {{20, "ATP?\r" + kError}}},
        TimedCase{"answerReplacesTheLine",
                  "answer=ATP?/P=99:Unknown",
                  {{0, "ATP?\r"}, {100, "ATSTBY?\r"}},
                  {{20, "ATP?\r" + framed("P=99:Unknown") + kOk}, {120, "ATSTBY?\r" + kStandby}}},
        TimedCase{"answerOutOfRange",
                  "answer=atstby?/STBY=99",
                  {{0, "ATSTBY?\r"}},
                  {{20, "ATSTBY?\r" + framed("STBY=99") + kOk}}},
        TimedCase{"answerHostile",
                  "answer=ATSPID0?/SPID0=1;&F",
                  {{0, "ATSPID0?\r"}},
                  {{20, "ATSPID0?\r" + framed("SPID0=1;&F") + kOk}}}),
    [](const auto& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace isdnta::sim
