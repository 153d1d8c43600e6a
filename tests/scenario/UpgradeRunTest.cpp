// Whole upgrade runs against the emulated adapter, in virtual time: the step
// table's timings, each way a run can stop, and what a stopped run leaves.
#include <gtest/gtest.h>

#include <map>

#include "support/HandPorts.h"
#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/Texts.h"
#include "upgrade/Schedule.h"

namespace isdnta::test {
namespace {

using sim::AdapterOptions;
using Step = AdapterOptions::Step;

const char* const kFile = "/fw/new.abs";
const std::string kUpgradeError = english(msg::UpgradeError);
const std::string kThankYou = english(msg::UpgradeDone);
const std::string kDetectError = english(msg::DetectError);

// One form and its adapters in virtual time, and what to ask of a run.
struct RunBench {
    // A finished scan, the file chosen and COM3 in the port list.
    TForm1& start(AdapterOptions o = {}, std::size_t imageBytes = 8 * 16) {
        image = testImage(imageBytes);
        rig.system.put(kFile, srecordFile(image));
        adapter = &rig.ports.add(3, std::move(o));
        f = &rig.readyToUpgrade(kFile);
        return *f;
    }
    // Clicks Upgrade and runs the settings read before the steps: the
    // steps' schedule counts from their start, the records from there.
    Millis click() {
        f->UPGRADE.userClick();
        t0 = rig.runUntilUpgradeSteps();
        rig.forgetBefore(t0);
        return t0;
    }
    // Runs until the run has stopped or ended: no timer of it left.
    void runToEnd() {
        rig.loop.runUntil(
            [&] { return !f->Timer1.Enabled() && !f->Timer2.Enabled() && !f->Timer3.Enabled(); },
            600000);
    }
    // One whole run on an adapter with these knobs, ports added meanwhile
    // kept.
    void runOnce(const AdapterOptions& o) {
        start(o);
        for (auto& [n, opts] : extraPorts)
            rig.ports.add(n, opts);
        click();
        runToEnd();
    }
    std::map<int, AdapterOptions> extraPorts;
    // When each command (not firmware) went out, after the click.
    std::vector<std::pair<std::string, Millis>> commandTimes() const {
        std::vector<std::pair<std::string, Millis>> out;
        for (const auto& r : rig.events(PortEvent::Tx))
            if (r.bytes.size() > 1 && r.bytes.back() == '\r')
                out.emplace_back(r.bytes, r.at - t0);
        return out;
    }
    Millis whenText(const std::string& control, const std::string& text) const {
        for (const auto& r : rig.texts(control))
            if (r.text == text)
                return r.at - t0;
        return -1;
    }
    std::vector<std::uint8_t> image;
    Rig rig;
    sim::Adapter* adapter = nullptr;
    TForm1* f = nullptr;
    Millis t0 = 0;
};

class UpgradeRun : public testing::Test, public RunBench {};

TEST_F(UpgradeRun, WholeUpgradeKeepsTheStepTimings) {
    start();
    click();
    runToEnd();
    const int lines = 8 + 2;
    const Millis fileStart = 13400, fileEnd = fileStart + lines * 4 + 3000;
    const std::vector<std::pair<std::string, Millis>> expected = {
        {"ATUPG\r", 500},                     // Timer1's first tick
        {"Y\r", 1400},                        // "Y/N" ends the step 900 ms after ATUPG
        {"N\r", fileEnd + 12000},             // the "<Y/N>" step runs its 12 s
        {"AT\r", fileEnd + 24000 + 5000},     // "N" runs 12 s, "AT" waits 5 s first
        {"ATI0\r", fileEnd + 29000 + 12000},  // AT's OK is not seen by the look
        {"ATH3\r", fileEnd + 41000 + 900},    // ATI0's OK ends it after 900 ms
        {"ATZ\r", fileEnd + 41000 + 1800}};
    // After "Thank you" the settings are read again: a query each 22 ms
    // (the 20 ms reply and the 2 ms cut after "OK"), 100 ms after the end.
    const Millis done = fileEnd + 41000 + 2700;
    std::vector<std::pair<std::string, Millis>> after;
    for (const char* q : {"ATP?", "ATSPID0?", "ATSPID1?", "AT&ZI0?", "AT&ZI1?", "AT&ZO0?",
                          "AT&ZO1?", "ATSTBY?", "ATCODEC?", "AT&N?", "ATI5", "ATI5"})
        after.emplace_back(std::string(q) + "\r",
                           done + 100 + 22 * static_cast<Millis>(after.size()));
    const auto times = commandTimes();
    ASSERT_EQ(times.size(), expected.size() + after.size());
    EXPECT_EQ(std::vector(times.begin(), times.begin() + 7), expected);
    EXPECT_EQ(std::vector(times.begin() + 7, times.end()), after);
    // The Y step lasts its 12 s, then the file goes out, 4 ms a line.
    auto tx = rig.events(PortEvent::Tx);
    auto first = std::find_if(tx.begin(), tx.end(), [](auto& r) { return r.bytes[0] == 'S'; });
    ASSERT_NE(first, tx.end());
    EXPECT_EQ(first->at - t0, fileStart + 4);

    EXPECT_EQ(whenText("Panel14", english(msg::Erasing)), 1400);
    EXPECT_EQ(whenText("Panel14", "Loading ...10/10"), fileStart + 40);
    EXPECT_EQ(whenText("Panel14", english(msg::UpgradeSent)), fileStart + 40);
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
    EXPECT_EQ(whenText("Panel14", kThankYou), fileEnd + 41000 + 2700);
    EXPECT_EQ(f->Panel9.Text(), adapter->options().newVersionLine);
    EXPECT_FALSE(f->Comm1.isOpen());
    // The steps end with the port closed; the read after them closes it
    // again once its last ATI5 is answered, as each of its lines is.
    const auto closes = rig.events(PortEvent::Close);
    ASSERT_EQ(closes.size(), 2u);
    EXPECT_EQ(closes[0].at - t0, done);
    EXPECT_EQ(closes[1].at - t0, done + 100 + 22 * 12);
    EXPECT_EQ(f->Comm1.OnReceiveDataName(), "Comm1ReceiveData");
    EXPECT_TRUE(adapter->upgraded());
    EXPECT_EQ(adapter->flatImage(), image);
    EXPECT_EQ(f->state.ScriptLine, 0);
    EXPECT_EQ(f->state.ScriptActive, 0);
    EXPECT_TRUE(rig.dialogs.shown.empty());
}

TEST_F(UpgradeRun, DollarSkipsTheEraseQuestion) {
    AdapterOptions o;
    o.upgradeStart = AdapterOptions::UpgradeStart::Dollar;
    start(o);
    click();
    runToEnd();
    auto times = commandTimes();
    ASSERT_GE(times.size(), 2u);
    EXPECT_EQ(times[0], (std::pair<std::string, Millis>{"ATUPG\r", 500}));
    EXPECT_EQ(times[1].first, "N\r");  // no "Y": the file came next
    auto tx = rig.events(PortEvent::Tx);
    EXPECT_EQ(tx[1].bytes[0], 'S');
    EXPECT_EQ(tx[1].at - t0, 1400 + 4);
    EXPECT_EQ(whenText("Panel14", english(msg::Erasing)), -1);
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
    EXPECT_EQ(adapter->flatImage(), image);
}

// The count under the gauge: how an adapter behaves moves the plan, but
// the count goes on a second a second from the click and runs out with the
// run; on the adapter the plan expects it is exact all the way.
struct ClockCase {
    const char* name;
    std::function<void(AdapterOptions&)> knob;
    bool asPlanned;
};

class UpgradeRunClock : public UpgradeRun, public testing::WithParamInterface<ClockCase> {};

// "Time left: 1:05\n..." as 65.
int shownSeconds(const std::string& text) {
    const auto colon = text.find(':', text.find(": ") + 2);
    const auto end = text.find('\n');
    const std::size_t from = text.find(": ") + 2;
    return std::stoi(text.substr(from, colon - from)) * 60 +
           std::stoi(text.substr(colon + 1, end - colon - 1));
}

TEST_P(UpgradeRunClock, CountsEverySecondUntilTheRunEnds) {
    AdapterOptions o;
    GetParam().knob(o);
    start(o, 64 * 16);
    click();
    runToEnd();
    ASSERT_EQ(f->Panel14.Text(), kThankYou);
    const Millis end = whenText("Panel14", kThankYou);
    std::vector<std::pair<Millis, int>> shown;
    for (const auto& r : rig.texts("TimeLeft"))
        if (!r.text.empty()) {
            EXPECT_NE(r.text.find("\n" + english(msg::KeepSwitchedOn)), std::string::npos);
            shown.emplace_back(r.at - t0, shownSeconds(r.text));
        }
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.front().first, 0);
    for (std::size_t k = 0; k < shown.size(); ++k) {
        const auto [at, seconds] = shown[k];
        if (k > 0) {
            EXPECT_LE(at - shown[k - 1].first, 1000) << "a second without a count, at " << at;
        }
        if (at < end) {
            EXPECT_GT(seconds, 0) << "ran out early, at " << at;
        }
        if (GetParam().asPlanned) {
            EXPECT_EQ(seconds, (end - at + 999) / 1000) << "at " << at;
        }
    }
    EXPECT_LE(end - shown.back().first, 1000);
    EXPECT_LE(shown.back().second, 1);
    EXPECT_FALSE(f->TimeLeft.Visible());
    EXPECT_EQ(f->timeLeft(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, UpgradeRunClock,
    testing::Values(ClockCase{"AtOnce", [](AdapterOptions&) {}, true},
                    ClockCase{"Split",
                              [](AdapterOptions& o) {
                                  o.chunk = 3;
                                  o.chunkGap = 5;
                              },
                              false},
                    ClockCase{"Chatty",
                              [](AdapterOptions& o) {
                                  o.ack = "OK";
                                  o.echoFirmware = true;
                              },
                              true},
                    ClockCase{"Late", [](AdapterOptions& o) { o.replyDelay = 700; }, false},
                    ClockCase{"Dollar",
                              [](AdapterOptions& o) {
                                  o.upgradeStart = AdapterOptions::UpgradeStart::Dollar;
                              },
                              false},
                    ClockCase{"SlowLine", [](AdapterOptions& o) { o.baud = 9600; }, false},
                    ClockCase{"HoldOffs",
                              [](AdapterOptions& o) {
                                  o.holdEvery = 8;
                                  o.holdMs = 700;
                              },
                              false}),
    [](const testing::TestParamInfo<ClockCase>& p) { return std::string(p.param.name); });

// The count against the truth on a file as srec_cat writes it (64 KiB,
// 32-byte records: paced by the wire, not by the 4 ms pauses): at every
// second within 5 s or 10 % of the time the run still takes, never up by
// more than 3 s at once, never 0:00 before the end. What no plan can know
// ahead is held to that from when the run shows it: an adapter that answers
// after the looks from the first look, a line slower than the port's from
// the first firmware line.
struct TruthCase {
    const char* name;
    std::function<void(AdapterOptions&)> knob;
    enum class Known { AtTheClick, AtTheFirstLook, AtTheFile } known = Known::AtTheClick;
};

class UpgradeRunClockTruth : public UpgradeRun, public testing::WithParamInterface<TruthCase> {};

TEST_P(UpgradeRunClockTruth, StaysNearTheTimeTheRunStillTakes) {
    AdapterOptions o;
    GetParam().knob(o);
    image = testImage(64 * 1024);
    rig.system.put(kFile, srecCatFile(image));
    adapter = &rig.ports.add(3, o);
    f = &rig.start({"AUTOOFF"});
    rig.loop.runFor(1000);
    f->Edit1.setText(kFile);
    f->ComPort.setText("COM3");
    click();
    // The count as shown at each second of the run.
    std::vector<std::pair<Millis, int>> seen;
    rig.loop.runUntil(
        [&] {
            const Millis at = rig.loop.now() - t0;
            if (f->TimeLeft.Visible() && (seen.empty() || at - seen.back().first >= 1000))
                seen.emplace_back(at, shownSeconds(f->TimeLeft.Text()));
            return !f->Timer1.Enabled() && !f->Timer2.Enabled() && !f->Timer3.Enabled();
        },
        600000);
    ASSERT_EQ(f->Panel14.Text(), kThankYou);
    EXPECT_EQ(adapter->flatImage(), image);
    const Millis end = whenText("Panel14", kThankYou);
    Millis known = 0;
    if (GetParam().known == TruthCase::Known::AtTheFirstLook)
        known = kFirstStep + kLook;
    if (GetParam().known == TruthCase::Known::AtTheFile)
        for (const auto& r : rig.events(PortEvent::Tx))
            if (r.bytes[0] == 'S') {
                known = r.at - t0;
                break;
            }
    ASSERT_GT(seen.size(), 10u);
    for (std::size_t k = 0; k < seen.size(); ++k) {
        const auto [at, shown] = seen[k];
        if (at >= end)
            break;
        if (at < known)
            continue;
        const double truth = static_cast<double>(end - at) / 1000;
        EXPECT_LE(std::abs(shown - truth), std::max(5.0, truth / 10))
            << shown << " s shown with " << truth << " s left, at " << at;
        EXPECT_GT(shown, 0) << "0:00 with " << truth << " s left";
        if (k > 0 && seen[k - 1].first >= known) {
            EXPECT_LE(shown - seen[k - 1].second, 3)
                << "up from " << seen[k - 1].second << " s to " << shown << " s at " << at;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Adapters, UpgradeRunClockTruth,
    testing::Values(TruthCase{"AtOnce", [](AdapterOptions&) {}},
                    TruthCase{"Programs1500ms", [](AdapterOptions& o) { o.programMs = 1500; }},
                    TruthCase{"Programs3100ms", [](AdapterOptions& o) { o.programMs = 3100; }},
                    TruthCase{"DotAfterEachRecord", [](AdapterOptions& o) { o.ack = "."; }},
                    TruthCase{"OkAfterEachRecord", [](AdapterOptions& o) { o.ack = "OK"; }},
                    TruthCase{"OneByteDeliveries", [](AdapterOptions& o) { o.chunk = 1; }},
                    TruthCase{"OneByteDeliveriesApart",
                              [](AdapterOptions& o) {
                                  o.chunk = 1;
                                  o.chunkGap = 1;
                              }},
                    TruthCase{"AnsweringAfterTheLooks",
                              [](AdapterOptions& o) { o.replyDelay = 700; },
                              TruthCase::Known::AtTheFirstLook},
                    TruthCase{"AWireOf115200", [](AdapterOptions& o) { o.baud = 115200; }},
                    TruthCase{"AWireOf115200Hiding4K",
                              [](AdapterOptions& o) {
                                  o.baud = 115200;
                                  o.hiddenQueue = 4096;
                              }},
                    TruthCase{"AWireOf115200Hiding64K",
                              [](AdapterOptions& o) {
                                  o.baud = 115200;
                                  o.hiddenQueue = 65536;
                              }},
                    TruthCase{"AWireHeldNearTheEnd",
                              [](AdapterOptions& o) {
                                  o.baud = 115200;
                                  o.holdEvery = 2045;
                                  o.holdMs = 1500;
                              }},
                    TruthCase{"AWireOf57600", [](AdapterOptions& o) { o.baud = 57600; },
                              TruthCase::Known::AtTheFile}),
    [](const testing::TestParamInfo<TruthCase>& p) { return std::string(p.param.name); });

struct StopCase {
    const char* name;
    std::function<void(AdapterOptions&)> knob;
    const char* lastCommand;  // the last command that went out
    Millis stoppedAt;         // after the click
    std::string status;
    bool dialog;        // the "starts:" check's error box
    const char* step;   // the step that failed
    const char* reply;  // the adapter's last reply line, not our echo
};

class UpgradeRunUpgradeStops : public UpgradeRun, public testing::WithParamInterface<StopCase> {};

// Every stop leaves the dialogue handler installed and the port open; nothing
// more is sent.
TEST_P(UpgradeRunUpgradeStops, AtItsStep) {
    const auto& c = GetParam();
    AdapterOptions o;
    c.knob(o);
    start(o);
    click();
    runToEnd();
    auto times = commandTimes();
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.back().first, c.lastCommand);
    EXPECT_EQ(f->Panel14.Text(), c.status);
    EXPECT_EQ(whenText("Panel14", c.status), c.dialog ? -1 : c.stoppedAt);
    // The step and what the adapter said last, or that it said nothing: in
    // the box, or the status line's hint.
    const std::string reason = *c.reply ? formatEntry(english(msg::StepReason), c.step, c.reply)
                                        : formatEntry(english(msg::StepNoReply), c.step);
    EXPECT_EQ(f->Panel14.Hint(), reason);
    if (c.dialog) {
        ASSERT_EQ(rig.dialogs.shown.size(), 1u);
        EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Error);
        EXPECT_EQ(rig.dialogs.shown[0].text, kDetectError + "\r" + reason);
        EXPECT_EQ(rig.dialogs.shown[0].at - t0, c.stoppedAt);
    } else {
        EXPECT_TRUE(rig.dialogs.shown.empty());
    }
    EXPECT_TRUE(f->Comm1.isOpen());
    EXPECT_EQ(f->Comm1.OnReceiveDataName(), "Comm1ReceiveData");
    EXPECT_EQ(f->state.ScriptLine, 0);
    const auto sentBefore = rig.events(PortEvent::Tx).size();
    rig.loop.runFor(120000);
    EXPECT_EQ(rig.events(PortEvent::Tx).size(), sentBefore);
}

const Millis kFileEnd = 13400 + 10 * 4 + 3000;

INSTANTIATE_TEST_SUITE_P(
    Steps, UpgradeRunUpgradeStops,
    testing::Values(
        StopCase{"Refused",
                 [](AdapterOptions& o) { o.upgradeStart = AdapterOptions::UpgradeStart::Refuse; },
                 "ATUPG\r", 1400, english(msg::Ready), true, "ATUPG",
                 "Upgrade driver V1.3 locked: firmware kept (Y/N)?"},
        StopCase{"SilentAtAtupg", [](AdapterOptions& o) { o.mute = Step::Atupg; }, "ATUPG\r",
                 500 + 12000, kUpgradeError, false, "ATUPG", ""},
        StopCase{"SilentAtY", [](AdapterOptions& o) { o.mute = Step::Y; }, "Y\r", 13400,
                 kUpgradeError, false, "Y", ""},
        StopCase{"NoPromptAfterTheFile", [](AdapterOptions& o) { o.mute = Step::Transfer; }, "Y\r",
                 kFileEnd + 12000, kUpgradeError, false, "SEND3", ""},
        StopCase{"SilentAtAt", [](AdapterOptions& o) { o.mute = Step::At; }, "AT\r",
                 kFileEnd + 24000 + 5000 + 12000, kUpgradeError, false, "AT", ""},
        StopCase{"SilentAtAti0", [](AdapterOptions& o) { o.mute = Step::Ati0; }, "ATI0\r",
                 kFileEnd + 41000 + 12000, kUpgradeError, false, "ATI0", ""}),
    [](const testing::TestParamInfo<StopCase>& p) { return std::string(p.param.name); });

// A port that does not open still runs the script, which fails at its first step.
TEST_F(UpgradeRun, BusyPortFailsTheFirstStep) {
    start();
    rig.ports.setBusy(3, true);
    click();
    EXPECT_EQ(f->state.PortOpen, 0);
    runToEnd();
    EXPECT_TRUE(rig.events(PortEvent::Tx).empty());
    EXPECT_EQ(whenText("Panel14", kUpgradeError), 500 + 12000);
}

// After a run that stopped in the sending phase, the log hears the adapter
// again: a later scan identifies a present adapter, a later run passes its
// first step.
TEST_F(UpgradeRun, AStoppedRunLeavesTheDialogueWorking) {
    AdapterOptions o;
    o.mute = Step::Transfer;
    extraPorts[2] = {};
    runOnce(o);
    ASSERT_EQ(f->Panel14.Text(), kUpgradeError);
    const auto& other = *rig.ports.adapter(2);

    f->Label1.userClick();
    rig.loop.runUntil([&] { return !f->Timer1.Enabled() && f->state.StepCounter >= 9; });
    EXPECT_EQ(f->ComPort.Text(), "COM2");
    EXPECT_EQ(f->Panel7.Text(), other.options().versionLine);
}

// The previous run's ATUPG must not fail the next run before it sends anything.
TEST_F(UpgradeRun, EachClickStartsAFreshRun) {
    AdapterOptions o;
    o.upgradeStart = AdapterOptions::UpgradeStart::Refuse;
    runOnce(o);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    click();
    runToEnd();
    auto times = commandTimes();
    ASSERT_EQ(times.size(), 1u);
    EXPECT_EQ(times[0], (std::pair<std::string, Millis>{"ATUPG\r", 500}));
    EXPECT_EQ(rig.dialogs.shown.size(), 2u);
    EXPECT_EQ(rig.dialogs.shown[1].at - t0, 1400);
}

// A failed run leaves its port open; a new run on another port goes there.
TEST_F(UpgradeRun, RunAfterAFailedOneGoesToThePortNowChosen) {
    AdapterOptions o;
    o.mute = Step::Atupg;
    extraPorts[4] = {};
    runOnce(o);
    ASSERT_EQ(f->Panel14.Text(), kUpgradeError);
    const auto& com4 = *rig.ports.adapter(4);
    ASSERT_EQ(f->Comm1.openPort(), 3);
    f->ComPort.setText("COM4");
    click();
    EXPECT_EQ(f->Comm1.openPort(), 4);
    EXPECT_EQ(f->state.PortOpen, 1);
    runToEnd();
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
    EXPECT_TRUE(com4.upgraded());
    EXPECT_TRUE(rig.events(PortEvent::Tx, 3).empty());
}

// Replies split into small deliveries: the "starts:" line and the new version
// reach the log whole.
TEST_F(UpgradeRun, SplitRepliesStillUpgrade) {
    AdapterOptions o;
    o.chunk = 3;
    start(o);
    click();
    runToEnd();
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
    EXPECT_EQ(f->Panel9.Text(), o.newVersionLine);
    EXPECT_TRUE(rig.dialogs.shown.empty());
}

// A reply counts however the adapter's bytes were cut: every step ends when
// it ends on the whole reply, to the millisecond, the settings read after
// the run too. With a millisecond between the pieces, the steps still do.
struct SplitCase {
    std::size_t chunk;
    Millis gap;
};

class UpgradeRunSplitReplies : public UpgradeRun, public testing::WithParamInterface<SplitCase> {};

TEST_P(UpgradeRunSplitReplies, EndTheirStepsAsTheWholeReplyDoes) {
    runOnce({});
    const auto whole = commandTimes();
    const Millis wholeEnd = whenText("Panel14", kThankYou);
    ASSERT_EQ(f->Panel14.Text(), kThankYou);

    RunBench split;
    AdapterOptions o;
    o.chunk = GetParam().chunk;
    o.chunkGap = GetParam().gap;
    split.runOnce(o);
    EXPECT_EQ(split.f->Panel14.Text(), kThankYou);
    EXPECT_EQ(split.adapter->flatImage(), split.image);
    const auto times = split.commandTimes();
    const std::size_t steps = 7;  // ATUPG to ATZ; then the settings read
    ASSERT_GE(times.size(), steps);
    ASSERT_GE(whole.size(), steps);
    if (GetParam().gap == 0) {
        EXPECT_EQ(times, whole);
        EXPECT_EQ(split.whenText("Panel14", kThankYou), wholeEnd);
    } else {
        EXPECT_EQ(std::vector(times.begin(), times.begin() + steps),
                  std::vector(whole.begin(), whole.begin() + steps));
    }
}

INSTANTIATE_TEST_SUITE_P(Deliveries, UpgradeRunSplitReplies,
                         testing::Values(SplitCase{1, 0}, SplitCase{2, 0}, SplitCase{3, 0},
                                         SplitCase{7, 0}, SplitCase{1, 1}, SplitCase{7, 1}),
                         [](const testing::TestParamInfo<SplitCase>& p) {
                             return std::to_string(p.param.chunk) + "Bytes" +
                                    (p.param.gap ? "1msApart" : "AtOnce");
                         });

TEST_F(UpgradeRun, SlowLineWithHoldOffsStillUpgradesExactly) {
    AdapterOptions o;
    o.baud = 115200;
    o.holdEvery = 64;
    o.holdMs = 250;
    start(o, 2998 * 16);  // 3,000 lines
    click();
    runToEnd();
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
    EXPECT_TRUE(adapter->upgraded());
    EXPECT_EQ(adapter->badRecords(), 0);
    EXPECT_EQ(adapter->flatImage(), image);
    // The wire is slower than the pauses: the transfer waited for it to drain
    // before its final pause, so the prompt was seen in its step.
    const Millis wire = 3000 * (42 + 1) * 10 * 1000 / 115200 + (3000 / 64 - 1) * 250;
    EXPECT_GE(whenText("Panel14", english(msg::UpgradeSent)), 13400 + wire);
}

// CTS held off for good: the transfer gives up 10 s after the queue last
// moved, and the unsent rest is dropped with the port.
TEST_F(UpgradeRun, OutputQueueThatNeverDrainsStopsTheRun) {
    AdapterOptions o;
    o.baud = 115200;
    o.holdEvery = 5;
    o.holdMs = 600000;
    start(o);
    click();
    runToEnd();
    EXPECT_EQ(f->Panel14.Text(), kUpgradeError);
    EXPECT_FALSE(f->Comm1.isOpen());
    EXPECT_EQ(f->Comm1.OnReceiveDataName(), "Comm1ReceiveData");
    EXPECT_EQ(whenText("Panel14", english(msg::UpgradeSent)), -1);
}

// SendFile waits for an empty queue before each line; it gives up 10 s after
// the queue last moved, and the run stops with the port closed.
TEST(UpgradeRunStuck, SendFileGivesUpOnAQueueThatNeverDrains) {
    VirtualLoop loop;
    HandPorts ports;  // output that never leaves, as behind CTS held off for good
    ports.drains = false;
    FakeDialogs dialogs(loop);
    FakeSystem system;
    system.put(kFile, "S0\r\nS1\r\nS9\r\n");
    TForm1 f(loop, ports, dialogs, system, {"AUTOOFF", "TYPE=2"});
    f.FormCreate();
    ASSERT_EQ(f.state.RunMode, RunMode::InitAndUpgrade);  // ListBox2: line 1 sends the init file
    f.state.ScriptLine = 1;
    f.Edit2.setText(kFile);
    ASSERT_TRUE(f.Comm1.CommOpen());
    const Millis t = loop.now();
    f.SendCMD();
    EXPECT_EQ(ports.written.size(), 2u);  // the first line, then nothing more
    EXPECT_EQ(loop.now() - t, 10000);
    EXPECT_EQ(f.Panel14.Text(), kUpgradeError);
    EXPECT_FALSE(f.Comm1.isOpen());
    EXPECT_EQ(f.Comm1.OnReceiveDataName(), "Comm1ReceiveData");
    EXPECT_FALSE(f.Timer1.Enabled() || f.Timer2.Enabled() || f.Timer3.Enabled());
}

}  // namespace
}  // namespace isdnta::test
