// Start-up with its command-line options, the window's size and its end.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/CommandLine.h"
#include "support/Rig.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

// One option as typed, with the kind and value that parseParam must give for it; for K::None the
// expected value is empty.
struct ParamCase {
    const char* param;
    Param::Kind kind;
    const char* value;
};

class StartupParams : public testing::TestWithParam<ParamCase> {};

TEST_P(StartupParams, MatchOnlyTheOptionTheySpell) {
    const auto& c = GetParam();
    const Param p = parseParam(c.param);
    EXPECT_EQ(p.kind, c.kind) << c.param;
    EXPECT_EQ(p.value, c.value) << c.param;
}

using K = Param::Kind;
// Option names match in either case but only as a whole, so DEBUGX and XDEBUG are None. The value
// starts after the first '=' and is kept as typed: "FILE=TYPE=3" is File with "TYPE=3", not a
// Type. An empty value still counts for FILE= and IFILE=, while TYPE without its '=' is None.
INSTANTIATE_TEST_SUITE_P(
    All, StartupParams,
    testing::Values(ParamCase{"debug", K::Debug, ""}, ParamCase{"Debug", K::Debug, ""},
                    ParamCase{"autooff", K::AutoOff, ""}, ParamCase{"chinese", K::Chinese, ""},
                    ParamCase{"DEBUGX", K::None, ""}, ParamCase{"XDEBUG", K::None, ""},
                    ParamCase{"file=c:\\fw.abs", K::File, "c:\\fw.abs"},
                    ParamCase{"FILE=", K::File, ""}, ParamCase{"IFILE=", K::IFile, ""},
                    ParamCase{"iFile=x.s37", K::IFile, "x.s37"},
                    ParamCase{"FILE=TYPE=3", K::File, "TYPE=3"}, ParamCase{"type=2", K::Type, "2"},
                    ParamCase{"TYPE", K::None, ""}),
    [](const auto& tpi) { return "Case" + std::to_string(tpi.index); });

// What is named on standard error as ignored: no option at all, or a TYPE=
// number that selects nothing; each once.
TEST(StartupIgnoredParams, AreNamedOnceEach) {
    // The result keeps the order of first appearance, and the second DEBUGG adds nothing. TYPE=abc
    // is absent because it is not a number at all: start-up reports such a value in an error box
    // instead.
    EXPECT_EQ(ignoredParams({"DEBUGG", "TYPE=9", "--verbose", "debug", "TYPE=2", "FILE=x", "TYPE=0",
                             "DEBUGG", "TYPE=abc", "TYPE=-1", "CHINESE"}),
              (std::vector<std::string>{"DEBUGG", "TYPE=9", "--verbose", "TYPE=0", "TYPE=-1"}));
    EXPECT_TRUE(ignoredParams({"AUTOOFF", "IFILE=", "type=4"}).empty());
}

TEST(StartupParams, TypeNumbers) {
    EXPECT_EQ(toInteger("3"), 3);
    EXPECT_EQ(toInteger("-1"), -1);
    EXPECT_EQ(toInteger("+4"), 4);
    // The whole text must be a number: a leading space, a trailing letter or a second sign rejects
    // it. The last one has only digits but does not fit a 32-bit int, so overflow gives no value
    // rather than a wrapped one.
    for (const char* bad : {"", "x", "2x", " 2", "+-2", "99999999999"})
        EXPECT_FALSE(toInteger(bad).has_value()) << bad;
}

// A command line and the form it must produce. The INIT row stands for Label2 and Edit2, which are
// shown or hidden together.
struct StartCase {
    std::vector<std::string> args;
    RunMode runMode;
    bool initRowVisible;
    bool memoVisible;
    const char* listShown;  // or nullptr
};

class StartupKinds : public testing::TestWithParam<StartCase> {};

TEST_P(StartupKinds, OptionsShapeTheForm) {
    const auto& c = GetParam();
    Rig rig;
    TForm1& f = rig.start(c.args);
    EXPECT_EQ(f.state.RunMode, c.runMode);
    EXPECT_EQ(f.Label2.Visible(), c.initRowVisible);
    EXPECT_EQ(f.Edit2.Visible(), c.initRowVisible);
    // The gauge takes the INIT row's place when that row is hidden.
    EXPECT_EQ(f.Progress.Top(), c.initRowVisible ? 120 : 84);
    EXPECT_EQ(f.Label4.Top(), c.initRowVisible ? 126 : 88);
    EXPECT_EQ(f.Memo1.Visible(), c.memoVisible);
    // Checks all four lists, so a second one left visible fails too. The null test comes first
    // because a std::string must not be built from nullptr.
    for (const char* lb : {"ListBox1", "ListBox2", "ListBox3", "ListBox4"})
        EXPECT_EQ(f.controls.get(lb).Visible(), c.listShown && std::string(c.listShown) == lb)
            << lb;
    EXPECT_EQ(f.Panel14.Text(), english(msg::DetectingModem));
    EXPECT_EQ(f.Progress.Max(), 8);
}

// A list needs DEBUG as well as a run mode that has one: TYPE=2 alone shows none, and TYPE=1 with
// DEBUG shows the memo but no list. A number out of range changes nothing, so TYPE=0 stays at
// Upgrade and TYPE=9 after TYPE=2 leaves InitAndUpgrade in force.
INSTANTIATE_TEST_SUITE_P(
    All, StartupKinds,
    testing::Values(StartCase{{}, RunMode::Upgrade, false, false, nullptr},
                    StartCase{{"TYPE=2"}, RunMode::InitAndUpgrade, true, false, nullptr},
                    StartCase{{"TYPE=2", "DEBUG"}, RunMode::InitAndUpgrade, true, true, "ListBox2"},
                    StartCase{{"DEBUG"}, RunMode::Upgrade, false, true, "ListBox3"},
                    StartCase{{"debug", "type=4"}, RunMode::DirectUpgrade, false, true, "ListBox4"},
                    StartCase{{"TYPE=1", "DEBUG"}, RunMode::Boot, true, true, nullptr},
                    StartCase{{"TYPE=0"}, RunMode::Upgrade, false, false, nullptr},
                    StartCase{{"TYPE=5"}, RunMode::Upgrade, false, false, nullptr},
                    StartCase{{"TYPE=2", "TYPE=9"}, RunMode::InitAndUpgrade, true, false, nullptr}),
    [](const auto& tpi) { return "Case" + std::to_string(tpi.index); });

TEST(StartupKinds, FileFieldsTakeTheLastValueWhole) {
    Rig rig;
    // 14 + 90 + 4 = 108 characters, long enough to show up a short fixed limit on the field.
    const std::string longPath = "/srv/firmware/" + std::string(90, 'f') + ".abs";
    TForm1& f = rig.start({"FILE=a.abs", "IFILE=", "FILE=" + longPath});
    EXPECT_EQ(f.Edit1.Text(), longPath);  // kept whole, not cut to another path
    EXPECT_EQ(f.Edit2.Text(), "");
}

TEST(StartupKinds, ABadTypeIsReportedAndTheOtherParametersStillCount) {
    Rig rig;
    TForm1& f = rig.start({"TYPE=two", "FILE=b.abs", "TYPE=2", "DEBUG"});
    EXPECT_TRUE(rig.dialogs.shown.empty()) << "not in the middle of start-up";
    // Running for 0 ms handles what is already due without moving the clock, so the box appears
    // here while the first scan step, due at 100 ms, does not.
    rig.loop.runFor(0);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_NE(rig.dialogs.shown[0].text.find("'two'"), std::string::npos);
    EXPECT_EQ(f.Edit1.Text(), "b.abs");
    EXPECT_EQ(f.state.RunMode, RunMode::InitAndUpgrade);
    EXPECT_TRUE(f.Memo1.Visible());
    EXPECT_EQ(f.Panel14.Text(), english(msg::DetectingModem));
    rig.loop.runFor(150);
    EXPECT_EQ(f.Panel14.Text(), english(msg::ScanningPort) + "1...");  // the scan still starts
}

// What the user sees and what goes over the ports, in order, with times.
std::vector<std::string> timeline(const Rig& rig) {
    // The two logs are put one after the other, not merged by time. Order is compared within each
    // log, and the time at the front of each entry ties them together.
    std::vector<std::string> out;
    for (const auto& c : rig.changes)
        out.push_back(std::to_string(c.at) + " " + c.control + "." + c.prop + " " + c.text);
    for (const auto& p : rig.portLog)
        out.push_back(std::to_string(p.at) + " COM" + std::to_string(p.port) + " " +
                      std::to_string(static_cast<int>(p.event)) + " " + p.bytes);
    return out;
}

TEST(StartupKinds, ABadTypeBoxComesAfterStartUpAndTheScanRunsAsWithoutIt) {
    // A modal box runs the loop while it is up; the scan finds the adapter meanwhile.
    constexpr Millis kBoxUp = 4000;
    Rig plain;
    plain.ports.add(2);
    plain.start({"FILE=b.abs"});
    plain.loop.runFor(kBoxUp);

    Rig bad;
    bad.ports.add(2);
    // Stays empty if no box is shown, and an empty optional equals no count, so the comparison
    // below cannot pass by accident.
    std::optional<std::size_t> changesWhenShown;
    // Set before start(), so a box raised in the middle of start-up would be caught with a smaller
    // count of changes. The nested run also takes this rig through the same 4000 ms as the plain
    // one, which makes the two timelines comparable.
    bad.dialogs.onShow = [&] {
        changesWhenShown = bad.changes.size();
        bad.loop.runFor(kBoxUp);
    };
    bad.start({"TYPE=x", "FILE=b.abs"});
    const std::size_t startUpChanges = bad.changes.size();
    bad.loop.runFor(0);

    ASSERT_EQ(bad.dialogs.shown.size(), 1u);
    EXPECT_EQ(bad.dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(bad.dialogs.shown[0].text, "'x' is not a valid integer value.");
    EXPECT_EQ(changesWhenShown, startUpChanges) << "the box comes once start-up has finished";
    EXPECT_EQ(bad.form->state.Msg, plain.form->state.Msg);
    EXPECT_EQ(timeline(bad), timeline(plain));
    EXPECT_EQ(bad.form->Panel14.Text(), plain.form->Panel14.Text());
    // Without this, two scans that never moved would also compare as equal.
    EXPECT_NE(plain.form->Panel14.Text(), english(msg::DetectingModem)) << "the scan has moved on";
}

TEST(StartupKinds, EachBadTypeIsReportedInTurnAndNoneAfterTheEnd) {
    Rig rig;
    rig.start({"TYPE=a", "TYPE=b"});
    rig.loop.runFor(0);
    ASSERT_EQ(rig.dialogs.shown.size(), 2u);
    EXPECT_EQ(rig.dialogs.shown[1].text, "'b' is not a valid integer value.");

    Rig closed;
    // Closes the form from inside the first box, while the report for TYPE=b is still to come;
    // that report must then be dropped.
    closed.dialogs.onShow = [&] { closed.form->CancelClick(); };
    closed.start({"TYPE=a", "TYPE=b"});
    closed.loop.runFor(0);
    EXPECT_EQ(closed.dialogs.shown.size(), 1u) << "the window closed while the first was up";

    Rig gone;
    gone.start({"TYPE=a"});
    gone.form.reset();  // before the loop ran: nothing may run on the freed form
    // Goes well past the 100 ms of the first scan step, so both the pending report and the scan
    // would have had their turn.
    gone.loop.runFor(1000);
    EXPECT_TRUE(gone.dialogs.shown.empty());
}

TEST(StartupKinds, TheClientAreaKeepsTheNotebooksSize) {
    Rig rig;
    TForm1& f = rig.start();
    EXPECT_EQ(f.state.FormWidth, 503);
    EXPECT_EQ(f.state.FormHeight, 396);
    // One side is made larger and the other smaller, so FormResize has to correct in both
    // directions.
    f.Form1.setWidth(640);
    f.Form1.setHeight(200);
    f.FormResize();
    EXPECT_EQ(f.Form1.Width(), 503);
    EXPECT_EQ(f.Form1.Height(), 396);
}

TEST(StartupKinds, FirstScanStepComesAHundredMillisecondsAfterStart) {
    Rig rig;
    rig.ports.add(4);
    rig.start();
    rig.loop.runFor(99);
    // At 99 ms the only text is the one set at start-up; one more millisecond brings the first
    // port's.
    EXPECT_EQ(rig.texts("Panel14").size(), 1u);
    rig.loop.runFor(1);
    EXPECT_EQ(rig.texts("Panel14").back().text, english(msg::ScanningPort) + "1...");
}

TEST(StartupLifeCycle, CancelButtonsCloseTheWindow) {
    for (const char* button : {"Cancel", "Button5"}) {
        Rig rig;
        TForm1& f = rig.start();
        int closes = 0;
        // Replaces the form's close action with a counter, so each button is judged by the single
        // request it makes. A new rig for each button keeps the clicks apart.
        f.closeWindow = [&] { ++closes; };
        f.controls.get(button).userClick();
        EXPECT_EQ(closes, 1) << button;
    }
}

TEST(StartupLifeCycle, DestroyClosesAnyOpenPort) {
    Rig rig;
    rig.ports.add(2);
    TForm1& f = rig.start({"AUTOOFF"});
    // Opened by something other than the scan: PortOpen stays 0.
    f.Comm1.setPort(2);
    ASSERT_TRUE(f.Comm1.CommOpen());
    // With the flag at 0 and the port open, FormDestroy has to go by the port itself; relying on
    // PortOpen would leave COM2 open.
    ASSERT_EQ(f.state.PortOpen, 0);
    f.FormDestroy();
    EXPECT_FALSE(f.Comm1.isOpen());
    EXPECT_EQ(rig.events(PortEvent::Close, 2).size(), 1u);
    // Nothing runs after the end.
    rig.loop.runFor(5000);
    EXPECT_TRUE(rig.dialogs.shown.empty());
}

TEST(StartupLifeCycle, DestroyDuringAScanClosesThePort) {
    Rig rig;
    rig.ports.add(1);
    TForm1& f = rig.start();
    // One second in, the scan is past its first step and holds COM1 open, so the cancel lands in
    // the middle of its work.
    rig.loop.runFor(1000);
    ASSERT_TRUE(f.Comm1.isOpen());
    f.CancelClick();
    EXPECT_FALSE(f.Comm1.isOpen());
    rig.loop.runFor(10000);
    // Counts openings on every port: ten seconds later there is still just the one from before the
    // cancel, so no leftover scan step has gone on to another port.
    EXPECT_EQ(rig.events(PortEvent::Open).size(), 1u);
}

}  // namespace
}  // namespace isdnta::test
