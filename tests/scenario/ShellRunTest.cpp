// One port's shell run on the form against emulated adapters, in virtual
// time: what each job ends with, what it tells on the way, what it leaves
// the adapter holding, and that it keeps the window's timings.
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/PortRun.h"
#include "shell/Report.h"
#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

using shell::Event;
using shell::Result;
using sim::AdapterOptions;
using sim::AdapterSettings;
using Step = AdapterOptions::Step;

const char* const kFile = "/fw/new.abs";
constexpr Millis kTenMinutes = 600000;

// The machine a shell run has: emulated devices on its ports, files, the
// form started as the shell starts it, and the run on one port.
class Machine {
  public:
    Machine() = default;
    // The run may end with the port open: the form lets go of it first, as
    // the shell does, while the run still hears it.
    ~Machine() {
        if (form)
            form->FormDestroy();
    }
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    // A firmware file of `bytes` data bytes, `perRecord` to a line.
    void putFile(std::size_t bytes = 8 * 16, std::size_t perRecord = 16) {
        image = testImage(bytes);
        system.put(kFile, srecordFile(image, perRecord));
    }
    void start(int port = 3, std::string name = "COM3", bool yes = false) {
        dialogs = std::make_unique<shell::ShellDialogs>(yes);
        form = std::make_unique<TForm1>(loop, ports, *dialogs, system,
                                        std::vector<std::string>{"AUTOOFF"});
        form->Comm1.addObserver([this](PortEvent e, int p, std::string_view b) {
            portLog.push_back({loop.now(), e, p, std::string(b)});
        });
        form->controls.addObserver([this](const Control& c, Prop p) {
            // The run puts the file in just before it clicks Upgrade.
            if (&c == &form->Edit1 && p == Prop::Text && clickedAt < 0)
                clickedAt = loop.now();
        });
        form->FormCreate();
        run = std::make_unique<shell::PortRun>(*form, *dialogs, port, std::move(name),
                                               [this](const Event& e) {
                                                   events.push_back(e);
                                                   if (onEvent)
                                                       onEvent(e);
                                               });
    }
    // Until the run has finished, within ten virtual minutes.
    void finish() {
        ASSERT_TRUE(loop.runUntil([&] { return run->finished(); }, kTenMinutes))
            << "not finished after ten minutes";
    }
    std::vector<Event> named(const std::string& event) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.event == event)
                out.push_back(e);
        return out;
    }
    Event resultEvent() const {
        const auto r = named("result");
        EXPECT_EQ(r.size(), 1u);
        EXPECT_EQ(events.back().event, "result");  // and nothing after it
        return r.empty() ? Event{} : r.back();
    }
    std::vector<std::string> steps() const {
        std::vector<std::string> out;
        for (const Event& e : named("step"))
            out.push_back(e.text);
        return out;
    }
    // Port events of a kind from `since` on.
    std::vector<PortRecord> portEvents(PortEvent kind, Millis since = 0) const {
        std::vector<PortRecord> out;
        for (const PortRecord& r : portLog)
            if (r.event == kind && r.at >= since)
                out.push_back(r);
        return out;
    }

    VirtualLoop loop;
    sim::SimPorts ports{loop};
    FakeSystem system;
    std::unique_ptr<shell::ShellDialogs> dialogs;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<shell::PortRun> run;
    std::vector<Event> events;
    std::function<void(const Event&)> onEvent;
    std::vector<PortRecord> portLog;
    std::vector<std::uint8_t> image;
    Millis clickedAt = -1;
};

AdapterOptions knobs(std::function<void(AdapterOptions&)> set) {
    AdapterOptions o;
    set(o);
    return o;
}

// --- scan --------------------------------------------------------------------

struct ScanCase {
    const char* name;
    std::optional<AdapterOptions> device;  // on COM3; none: nothing there
    Result result;
    std::optional<bool> identifiedAdapter;  // the identified event's flag; none: no event
    std::string says;                       // the result's text; empty: not checked
};

// Silence, a device saying "ERROR" and an empty port are three things: the
// window shows "ERROR" for the first two, the shell says which.
TEST(ShellRun, ScanSaysWhatAnswersOnThePort) {
    const ScanCase cases[] = {
        {"adapter", AdapterOptions{}, Result::Done, true, ""},
        {"another device", knobs([](auto& o) { o.mode = AdapterOptions::Mode::OtherDevice; }),
         Result::NoAdapter, false, "no adapter answered: 56000 Data/Fax Modem"},
        {"a device saying ERROR", knobs([](auto& o) {
             o.mode = AdapterOptions::Mode::OtherDevice;
             o.otherDeviceLine = "ERROR";
         }),
         Result::NoAdapter, false, "no adapter answered: ERROR"},
        {"silent device", knobs([](auto& o) { o.mode = AdapterOptions::Mode::Silent; }),
         Result::NoAdapter, std::nullopt, "no adapter answered: nothing replied"},
        {"nothing there", std::nullopt, Result::Unopened, std::nullopt, "no device on COM3"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        sim::Adapter* device = c.device ? &m.ports.add(3, *c.device) : nullptr;
        m.start();
        m.run->scan();
        m.finish();
        EXPECT_EQ(m.run->result(), c.result);
        const Event r = m.resultEvent();
        EXPECT_EQ(r.code, c.result == Result::Done ? 0 : device ? 4 : 8);
        EXPECT_EQ(r.port, "COM3");
        if (!c.says.empty()) {
            EXPECT_EQ(r.text, c.says);
        }
        const auto identified = m.named("identified");
        if (!device) {
            EXPECT_TRUE(identified.empty());
            EXPECT_TRUE(m.named("open").empty());
            ASSERT_EQ(m.named("unopened").size(), 1u);
            EXPECT_EQ(m.named("unopened")[0].text, "no device on COM3");
            continue;
        }
        EXPECT_EQ(m.named("open").size(), 1u);
        if (!c.identifiedAdapter) {
            EXPECT_TRUE(identified.empty()) << identified[0].text;
            EXPECT_EQ(r.oldVersion, "");
            continue;
        }
        ASSERT_EQ(identified.size(), 1u);
        EXPECT_EQ(identified[0].adapter, *c.identifiedAdapter);
        if (c.device->mode == AdapterOptions::Mode::Adapter) {
            EXPECT_EQ(identified[0].text, device->options().versionLine);
            EXPECT_EQ(r.oldVersion, device->options().versionLine);
        } else if (c.device->mode == AdapterOptions::Mode::OtherDevice) {
            EXPECT_NE(identified[0].text.find(device->options().otherDeviceLine),
                      std::string::npos);
        }
    }
}

// A port that does not open says its own reason, though the scan goes on to
// ports after it that have nothing.
TEST(ShellRun, AnUnopenedPortSaysWhyItDidNotOpen) {
    using Kind = OpenFailure::Kind;
    const struct {
        Kind kind;
        std::string detail, says;
    } rows[] = {
        {Kind::Other, "Connection refused", "could not be opened: Connection refused"},
        {Kind::Other, "", "could not be opened"},
        // Not the window's advice to detect again: what stands in the way.
        {Kind::Busy, "", "/dev/ttyUSB3: in use by another program (minicom, pid 42)"},
        {Kind::Permission, "",
         "/dev/ttyUSB3: no permission to use the device (join the group dialout and log in "
         "again)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.says);
        Machine m;
        OpenFailure why;
        why.kind = row.kind;
        why.device = row.kind == Kind::Other ? "rfc2217://ts1:2001" : "/dev/ttyUSB3";
        why.detail = row.detail;
        if (row.kind == Kind::Busy) {
            why.program = "minicom";
            why.pid = 42;
        }
        if (row.kind == Kind::Permission)
            why.group = "dialout";
        m.ports.refuse(3, why);
        m.start();
        m.run->scan();
        m.finish();
        EXPECT_EQ(m.run->result(), Result::Unopened);
        ASSERT_EQ(m.named("unopened").size(), 1u);
        EXPECT_EQ(m.named("unopened")[0].text, row.says);
        EXPECT_EQ(m.resultEvent().text, row.says);
    }
}

// Port 0: the port where the scan finds the adapter, as the window takes it.
TEST(ShellRun, PortZeroBecomesTheAdaptersPort) {
    Machine m;
    m.ports.add(2, knobs([](auto& o) { o.mode = AdapterOptions::Mode::OtherDevice; }));
    auto& adapter = m.ports.add(5);
    m.start(0, "");
    m.run->scan();
    m.finish();
    EXPECT_EQ(m.run->result(), Result::Done);
    EXPECT_EQ(m.run->port(), 5);
    const auto identified = m.named("identified");
    ASSERT_EQ(identified.size(), 1u);
    EXPECT_TRUE(identified[0].adapter);
    EXPECT_EQ(identified[0].text, adapter.options().versionLine);
    EXPECT_EQ(identified[0].port, "COM5");
    EXPECT_EQ(m.resultEvent().port, "COM5");
}

// --- upgrade -----------------------------------------------------------------

TEST(ShellRun, UpgradeSendsTheFileAndTellsEachStep) {
    Machine m;
    m.putFile(998 * 16);  // 1,000 lines
    auto& adapter = m.ports.add(3);
    m.start();
    m.run->upgrade(kFile);
    m.finish();
    EXPECT_EQ(m.run->result(), Result::Done);
    EXPECT_TRUE(adapter.upgraded());
    EXPECT_EQ(adapter.badRecords(), 0);
    EXPECT_EQ(adapter.flatImage(), m.image);

    const Event r = m.resultEvent();
    EXPECT_EQ(r.result, "done");
    EXPECT_EQ(r.text, "upgraded");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.oldVersion, adapter.options().versionLine);
    EXPECT_EQ(r.newVersion, adapter.options().newVersionLine);
    EXPECT_EQ(r.ms, m.loop.now());  // the run began at 0
    EXPECT_FALSE(r.erased);
    const auto identified = m.named("identified");
    ASSERT_EQ(identified.size(), 1u);
    EXPECT_TRUE(identified[0].adapter);

    const std::vector<std::string> want = {"ATUPG", "Y", "SEND3", "N", "AT", "ATI0", "ATH3", "ATZ"};
    EXPECT_EQ(m.steps(), want);

    // The transfer told once a percent at most, rising, to its last line.
    const auto lines = m.named("line");
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(lines.size(), 101u);
    EXPECT_GE(lines.size(), 90u);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].lines, 1000);
        if (i > 0) {
            EXPECT_GT(lines[i].line, lines[i - 1].line);
        }
    }
    EXPECT_EQ(lines.back().line, 1000);
    // Every line event falls inside the transfer's step.
    const auto& ev = m.events;
    const auto send = std::find_if(ev.begin(), ev.end(), [](const Event& e) {
        return e.event == "step" && e.text == "SEND3";
    });
    const auto next = std::find_if(
        ev.begin(), ev.end(), [](const Event& e) { return e.event == "step" && e.text == "N"; });
    ASSERT_LT(send, next);
    EXPECT_EQ(std::count_if(send, next, [](const Event& e) { return e.event == "line"; }),
              static_cast<long>(lines.size()));
    for (const Event& e : ev)
        EXPECT_EQ(e.port, "COM3");
    EXPECT_TRUE(m.named("dialog").empty());
    EXPECT_FALSE(m.form->Comm1.isOpen());
}

// The shell changes no timing: from the click to the end as the window's
// whole upgrade of ten lines.
TEST(ShellRun, UpgradeKeepsTheWindowsTimings) {
    Machine m;
    m.putFile();
    m.ports.add(3);
    m.start();
    Millis endedAt = -1;
    m.onEvent = [&](const Event& e) {
        if (e.event == "result")
            endedAt = m.loop.now();
    };
    m.run->upgrade(kFile);
    m.finish();
    ASSERT_EQ(m.run->result(), Result::Done);
    ASSERT_GE(m.clickedAt, 0);
    // The steps count from the port's open after the settings read that
    // follows the click; the read after them ends the run.
    const auto tx = m.portEvents(PortEvent::Tx, m.clickedAt);
    const auto atupg = std::find_if(tx.begin(), tx.end(),
                                    [](const PortRecord& r) { return r.bytes == "ATUPG\r"; });
    ASSERT_NE(atupg, tx.end());
    Millis steps = -1;
    for (const PortRecord& r : m.portEvents(PortEvent::Open, m.clickedAt))
        if (r.at <= atupg->at)
            steps = r.at;
    EXPECT_EQ(atupg->at - steps, 500);
    const Millis fileEnd = 13400 + 10 * 4 + 3000;
    const auto closes = m.portEvents(PortEvent::Close, steps);
    ASSERT_GE(closes.size(), 2u);
    EXPECT_EQ(closes[closes.size() - 2].at - steps, fileEnd + 41000 + 2700);
    EXPECT_EQ(closes.back().at, endedAt);
    // The read after them ends when its last ATI5 is answered.
    EXPECT_EQ(endedAt - steps, fileEnd + 41000 + 2700 + 100 + 22 * 12);
}

// The steps in plain words with their commands, each with the time the run
// still takes; where the plan moves (the adapter skips the erase question)
// a clock event says so, and the time left always ends at the run's end.
TEST(ShellRun, StepsSayWhatTheyDoAndTheTimeLeft) {
    for (const bool dollar : {false, true}) {
        Machine m;
        m.putFile();
        AdapterOptions o;
        if (dollar)
            o.upgradeStart = AdapterOptions::UpgradeStart::Dollar;
        m.ports.add(3, o);
        m.start();
        std::vector<Event> told;
        Millis lastEnd = -1;  // on the loop's clock, as last told
        Millis planAt = -1;   // when the first count was told: the read before ended
        m.onEvent = [&](const Event& e) {
            if (e.left >= 0 || e.event == "step")
                told.push_back(e);
            if (e.left >= 0)
                lastEnd = m.loop.now() + e.left;
            if (e.left >= 0 && planAt < 0)
                planAt = m.loop.now();
        };
        m.run->upgrade(kFile);
        m.finish();
        ASSERT_EQ(m.run->result(), Result::Done) << dollar;
        std::vector<std::string> steps;
        bool moved = false;
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.front().event, "clock");
        for (const Event& e : told) {
            EXPECT_GE(e.left, 0) << e.event << " " << e.text;
            if (e.event == "step")
                steps.push_back(e.step + " " + e.text);
            // The first count told is the run's plan; a later clock, a move.
            moved = moved || (e.event == "clock" && &e != &told.front());
        }
        const std::vector<std::string> plain = {"erase ATUPG", "erase Y",    "transfer SEND3",
                                                "restart N",   "restart AT", "check ATI0",
                                                "check ATH3",  "check ATZ"};
        std::vector<std::string> want = plain;
        if (dollar)
            want.erase(want.begin() + 1);
        EXPECT_EQ(steps, want);
        EXPECT_EQ(moved, dollar);
        // The last count told runs out when the run ends: after the steps
        // ("Thank you" and a close) the settings are read again, taken to
        // last as the read before the steps did.
        const auto closes = m.portEvents(PortEvent::Close, m.clickedAt);
        ASSERT_GE(closes.size(), 2u);
        EXPECT_EQ(lastEnd - closes[closes.size() - 2].at, planAt - m.clickedAt) << dollar;
        EXPECT_LE(std::abs(lastEnd - closes.back().at), 50) << dollar;
    }
}

// As the flash is erased ("Y", or the first record where the adapter asks
// nothing), one line names the adapter, the file, its lines and its digest.
TEST(ShellRun, TheEraseIsToldWithTheAdapterAndTheFile) {
    for (const bool dollar : {false, true}) {
        SCOPED_TRACE(dollar ? "dollar" : "asks");
        Machine m;
        m.putFile();
        AdapterOptions o;
        if (dollar)
            o.upgradeStart = AdapterOptions::UpgradeStart::Dollar;
        m.ports.add(3, o);
        m.start();
        m.run->setFileFacts(10, "5d41402abc4b2a76b9719d911017c592");
        std::vector<std::pair<Millis, Event>> erasing;
        m.onEvent = [&](const Event& e) {
            if (e.event == "erasing")
                erasing.emplace_back(m.loop.now(), e);
        };
        m.run->upgrade(kFile);
        m.finish();
        ASSERT_EQ(m.run->result(), Result::Done);
        ASSERT_EQ(erasing.size(), 1u);
        EXPECT_EQ(erasing[0].second.text,
                  "erasing the flash of " + o.versionLine + " for " + kFile +
                      " (10 lines, SHA-256 5d41402abc4b2a76b9719d911017c592): it holds no "
                      "firmware until the file is in");
        // Before what erases goes out.
        for (const PortRecord& r : m.portEvents(PortEvent::Tx, m.clickedAt))
            if (r.bytes == "Y\r" || r.bytes[0] == 'S') {
                EXPECT_LE(erasing[0].first, r.at) << r.bytes;
                break;
            }
    }
}

struct StopCase {
    const char* name;
    std::function<void(AdapterOptions&)> knob;
    Result result;
    bool erased;                 // the adapter may hold no whole firmware
    const char* says = nullptr;  // the result's text, in the shell's words; none: not checked
};

// Each way the run can stop on the adapter's side: the result, its code,
// and whether the adapter is said to be left erased.
// What the run does, phase and step, in the order told; one word a change.
std::vector<std::string> doings(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events)
        if ((e.event == "phase" || e.event == "step") && (out.empty() || out.back() != e.step))
            out.push_back(e.step);
    return out;
}

// Where no step says what the run does, a phase does, from the run's first
// event on: the scan, the settings read (once, though the scan and the
// upgrade's copy both read them), written and read back, and the adapter
// programming its flash once the file is out and its status is said.
TEST(ShellRun, PhasesNameWhatTheRunDoesWhereNoStepSays) {
    {
        SCOPED_TRACE("upgrade");
        Machine m;
        m.putFile();
        m.ports.add(3);
        m.start();
        m.run->upgrade(kFile);
        m.finish();
        ASSERT_EQ(m.run->result(), Result::Done);
        EXPECT_EQ(m.events.at(0).event, "phase") << "before the port opens";
        EXPECT_EQ(doings(m.events),
                  (std::vector<std::string>{"identify", "read", "erase", "transfer", "program",
                                            "restart", "check"}));
        const auto program = std::find_if(m.events.begin(), m.events.end(), [](const Event& e) {
            return e.event == "phase" && e.step == "program";
        });
        ASSERT_NE(program, m.events.end());
        // After the last line and the status saying the file is over; told
        // with the time left, while the step still waits.
        const auto before = std::find_if(std::make_reverse_iterator(program), m.events.rend(),
                                         [](const Event& e) { return e.event == "line"; });
        ASSERT_NE(before, m.events.rend());
        EXPECT_EQ(before->line, before->lines);
        EXPECT_EQ((program - 1)->event, "status");
        EXPECT_GT(program->left, 0);
        EXPECT_EQ((program + 1)->event, "step");
        EXPECT_EQ((program + 1)->text, "N");
        EXPECT_GE((program + 1)->t - program->t, 12000) << "the wait for the adapter's answer";
        EXPECT_EQ(m.named("phase").size(), 3u);
    }
    {
        SCOPED_TRACE("restarted in its driver");
        Machine m;
        m.putFile();
        auto& adapter = m.ports.add(3);
        adapter.receive("ATUPG\rY\r");
        adapter.powerCycle();
        m.start();
        m.run->upgrade(kFile);
        m.finish();
        ASSERT_EQ(m.run->result(), Result::Done);
        const std::vector<std::string> did = doings(m.events);
        ASSERT_GE(did.size(), 3u);
        EXPECT_EQ(std::vector(did.begin(), did.begin() + 3),
                  (std::vector<std::string>{"identify", "read", "erase"}));
    }
    {
        SCOPED_TRACE("settings set");
        Machine m;
        m.ports.add(3);
        m.start();
        SettingsProfile p;
        p.spid1 = "0123";
        m.run->settingsSet(p);
        m.finish();
        ASSERT_EQ(m.run->result(), Result::Done);
        EXPECT_EQ(doings(m.events),
                  (std::vector<std::string>{"identify", "read", "write", "read"}));
    }
}

TEST(ShellRun, UpgradeStopsAndSaysWhetherTheAdapterIsErased) {
    const StopCase cases[] = {
        {"refused", [](auto& o) { o.upgradeStart = AdapterOptions::UpgradeStart::Refuse; },
         Result::Failed, false,
         "failed at step \"ATUPG\": the adapter said \"Upgrade driver V1.3 locked: firmware "
         "kept (Y/N)?\""},
        {"silent at ATUPG", [](auto& o) { o.mute = Step::Atupg; }, Result::Failed, false,
         "failed at step \"ATUPG\": the adapter did not reply"},
        {"silent at Y", [](auto& o) { o.mute = Step::Y; }, Result::Failed, true,
         "failed at step \"Y\": the adapter did not reply"},
        {"no prompt after the file", [](auto& o) { o.mute = Step::Transfer; }, Result::Failed,
         true},
        {"silent at N", [](auto& o) { o.mute = Step::N; }, Result::Failed, false},
        {"silent at ATI0", [](auto& o) { o.mute = Step::Ati0; }, Result::Failed, false},
        {"gone in the transfer", [](auto& o) { o.vanishAfter = 4; }, Result::Gone, true,
         "the device hung up or was unplugged at line 4/10"},
        {"ERROR in the transfer", [](auto& o) { o.errorAt = 3; }, Result::Failed, true,
         "the adapter reported a failure at line 8/10: it said \"ERROR\"; the rest of the file "
         "was not sent"},
        {"a bad last record",
         [](auto& o) {
             o.sayAt = 10;
             o.sayText = "Bad record 10: checksum";
         },
         Result::Failed, true,
         "the adapter reported a failure at line 10/10: it said \"Bad record 10: checksum\""},
        {"gone at Y", [](auto& o) { o.vanishOn = "Y"; }, Result::Gone, true,
         "the device hung up or was unplugged at step \"Y\""},
        {"gone at N", [](auto& o) { o.vanishOn = "N"; }, Result::Gone, false,
         "the device hung up or was unplugged at step \"N\""},
    };
    for (const StopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.putFile();
        AdapterOptions o;
        c.knob(o);
        auto& adapter = m.ports.add(3, o);
        m.start();
        m.run->upgrade(kFile);
        m.finish();
        EXPECT_EQ(m.run->result(), c.result);
        const Event r = m.resultEvent();
        EXPECT_EQ(r.code, c.result == Result::Gone ? 5 : 1);
        EXPECT_EQ(r.erased, c.erased);
        EXPECT_FALSE(r.text.empty());
        if (c.says) {
            EXPECT_EQ(r.text, c.says);
        }
        EXPECT_EQ(r.oldVersion, adapter.options().versionLine);
        EXPECT_EQ(r.newVersion, "");
        if (c.result == Result::Gone) {
            EXPECT_FALSE(m.form->Comm1.isOpen());
            EXPECT_EQ(m.named("dialog").size(), 1u);
        }
        // Nothing more goes to the adapter.
        const auto sent = m.portEvents(PortEvent::Tx).size();
        m.loop.runFor(120000);
        EXPECT_EQ(m.portEvents(PortEvent::Tx).size(), sent);
    }
}

TEST(ShellRun, GoneInTheTransferSaysTheLine) {
    Machine m;
    m.putFile();
    m.ports.add(3, knobs([](auto& o) { o.vanishAfter = 4; }));
    m.start();
    m.run->upgrade(kFile);
    m.finish();
    const Event r = m.resultEvent();
    EXPECT_EQ(r.result, "device gone");
    EXPECT_EQ(r.text, "the device hung up or was unplugged at line 4/10");
    // The line events end at the line in hand when it went.
    EXPECT_EQ(m.named("line").back().line, 4);
}

// A terminal server's trouble told as what it is, in the window (the status
// line, the box with the adapter's state and what to do) and in the shell
// (the result, its code, the table's advice), beside a local device's loss:
// output the server suspends for good, the server closing the connection
// in the transfer and at a command after it, the link lost in the erase.
TEST(ShellRun, ATerminalServersTroubleIsToldAsWhatItIs) {
    const std::string erasedNow = english(msg::ServerErasedWhatNow);
    const std::string keptNow = english(msg::ServerWhatNow);
    const std::string held = formatEntry(english(msg::OutputHeld), 10);
    const std::string closedAtLine = formatEntry(english(msg::ServerClosedLine), 4, 10);
    const std::string closedAtN = formatEntry(english(msg::ServerClosedStep), "N");
    const std::string lostAtY = formatEntry(english(msg::LinkLostStep), "Y");
    const std::string unplugged = formatEntry(english(msg::HangUpLine), 4, 10);
    const struct {
        const char* name;
        std::function<void(AdapterOptions&)> knob;
        std::string status, box;  // the window's
        Result result;
        std::string says;  // the shell's
        bool erased;
        long received;       // firmware lines the adapter got
        const char* logged;  // the logs' hang-up; none: no hang-up
    } cases[] = {
        {"suspended for good", [](auto& o) { o.suspendAfter = 4; }, held, held + "\r" + erasedNow,
         Result::Failed,
         "the server held back our output (RFC 2217 flow control) and did not release it "
         "within 10 s; check the server",
         true, 4, nullptr},
        {"server closed in the transfer",
         [](auto& o) {
             o.vanishAfter = 4;
             o.loss = PortLoss::ServerClosed;
         },
         closedAtLine, closedAtLine + "\r" + erasedNow, Result::Gone,
         "the server closed the connection at line 4/10; check the server", true, 4,
         "the server closed the connection"},
        {"server closed at N",
         [](auto& o) {
             o.vanishOn = "N";
             o.loss = PortLoss::ServerClosed;
         },
         closedAtN, closedAtN + "\r" + keptNow, Result::Gone,
         "the server closed the connection at step \"N\"; check the server", false, 10,
         "the server closed the connection"},
        {"link lost in the erase",
         [](auto& o) {
             o.vanishOn = "Y";
             o.loss = PortLoss::LinkLost;
         },
         lostAtY, lostAtY + "\r" + erasedNow, Result::Gone,
         "the link to the server was lost at step \"Y\"; check the server and the network", true, 0,
         "the connection was lost"},
        {"a local device gone", [](auto& o) { o.vanishAfter = 4; }, unplugged, unplugged,
         Result::Gone, "the device hung up or was unplugged at line 4/10", true, 4,
         "the device hung up or was unplugged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.putFile();
        auto& adapter = m.ports.add(3, knobs(c.knob));
        m.start();
        m.run->upgrade(kFile);
        m.finish();
        // The window.
        EXPECT_EQ(m.form->Panel14.Text(), c.status);
        ASSERT_FALSE(m.dialogs->shown().empty());
        EXPECT_EQ(m.dialogs->shown().back().kind, DialogKind::Error);
        EXPECT_EQ(m.dialogs->shown().back().text, c.box);
        EXPECT_FALSE(m.form->Comm1.isOpen());
        EXPECT_EQ(adapter.firmwareLines(), c.received);
        const auto hangUps = m.portEvents(PortEvent::HangUp);
        ASSERT_EQ(hangUps.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_EQ(hangUps[0].bytes, c.logged);
        }
        // The shell.
        const Event r = m.resultEvent();
        EXPECT_EQ(m.run->result(), c.result);
        EXPECT_EQ(r.code, c.result == Result::Gone ? 5 : 1);
        EXPECT_EQ(r.text, c.says);
        EXPECT_EQ(r.erased, c.erased);
        std::string table;
        shell::Report report(
            shell::Report::Style::Json, [](const std::string&) {}, [] { return "12:00:00"; });
        for (const Event& e : m.events)
            report.add(e);
        EXPECT_EQ(report.table().find("COM3: the adapter is left without whole firmware, waiting "
                                      "for the rest of it: switch it off and on, then upgrade it "
                                      "again\n") != std::string::npos,
                  c.erased)
            << report.table();
    }
}

// Suspended for good, the transfer gives up 10 s after its last line was
// handed over, as on a line held off by CTS, and no sooner.
TEST(ShellRun, OutputTheServerHoldsIsGivenUpOnAfterTenSeconds) {
    Machine m;
    m.putFile();
    m.ports.add(3, knobs([](auto& o) { o.suspendAfter = 4; }));
    m.start();
    m.run->upgrade(kFile);
    m.finish();
    const auto tx = m.portEvents(PortEvent::Tx);
    const auto closes = m.portEvents(PortEvent::Close, tx.back().at);
    ASSERT_FALSE(closes.empty());
    EXPECT_EQ(closes.front().at - tx.back().at, 10000);
    EXPECT_EQ(m.portEvents(PortEvent::Note).back().bytes,
              "upgrade stopped at line 10/10: the terminal server held our output (flow "
              "control) for 10 s");
}

// A file the run cannot send, or may not: refused before the adapter is
// told anything of an upgrade.
TEST(ShellRun, RefusedFileSendsNothing) {
    struct Case {
        const char* name;
        bool file;
        bool yes;
        Result result;
    };
    const Case cases[] = {
        {"missing", false, true, Result::FileRefused},
        {"a line too long, not asked", true, false, Result::FileRefused},
        {"a line too long, --yes", true, true, Result::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        if (c.file)
            m.putFile(8 * 100, 100);  // 100 data bytes make a line of 210
        auto& adapter = m.ports.add(3);
        m.start(3, "COM3", c.yes);
        m.run->upgrade(kFile);
        m.finish();
        EXPECT_EQ(m.run->result(), c.result);
        ASSERT_GE(m.clickedAt, 0);
        if (c.result == Result::Done) {
            EXPECT_EQ(adapter.flatImage(), m.image);
            ASSERT_EQ(m.named("dialog").size(), 1u);
            EXPECT_EQ(m.named("dialog")[0].kind, "question");
            continue;
        }
        EXPECT_EQ(m.resultEvent().code, 3);
        EXPECT_TRUE(m.portEvents(PortEvent::Open, m.clickedAt).empty());
        EXPECT_TRUE(m.portEvents(PortEvent::Tx, m.clickedAt).empty());
        EXPECT_EQ(std::count(adapter.commands().begin(), adapter.commands().end(), "ATUPG"), 0);
        EXPECT_TRUE(m.steps().empty());
        // The window asked; the shell says why it sent nothing, and how to send it.
        if (c.file) {
            ASSERT_EQ(m.named("dialog").size(), 1u);
            EXPECT_EQ(m.named("dialog")[0].kind, "question");
            EXPECT_EQ(m.resultEvent().text,
                      std::string(kFile) +
                          ", line 2: longer than the adapter's line of 199 characters (do the "
                          "lines end in CR LF?); the adapter erases its flash before it takes the "
                          "file, and one it rejects leaves it without firmware: nothing was sent "
                          "(--yes sends it all the same)");
        } else {
            EXPECT_EQ(m.resultEvent().text,
                      std::string(kFile) +
                          ": cannot be read: No such file or directory; nothing was sent");
        }
    }
}

// Where the settings' copy cannot be saved, the shell stops before the
// erase unless told to go on; gone on, a run that changed the settings is
// not done, and hands back the profile read before. The --yes that sends a
// doubtful file does not answer this.
TEST(ShellRun, NoPlaceForTheSettingsCopyStopsOrGoesOnAsTold) {
    AdapterSettings before;
    before.switchType = 2;
    before.spid = {"0123", ""};
    before.incoming[0] = {"111", "9"};
    before.standby = 9;
    struct Case {
        const char* name;
        const char* knobs;
        bool goOn;
        Result result;
        bool upgraded;
        bool profileBack;  // the "before" event hands back what was read
    };
    const Case cases[] = {
        {"stopped", "", false, Result::Failed, false, false},
        {"stopped though it loses them", "losesettings", false, Result::Failed, false, false},
        {"gone on, kept", "", true, Result::Done, true, false},
        {"gone on, lost", "losesettings", true, Result::NotVerified, true, true},
        {"nothing answered",
         "noreply=ATP?,noreply=ATSPID0?,noreply=ATSPID1?,noreply=AT&ZI0?,"
         "noreply=AT&ZI1?,noreply=AT&ZO0?,noreply=AT&ZO1?,noreply=ATSTBY?,"
         "noreply=ATCODEC?,noreply=AT&N?",
         false, Result::Done, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.putFile();
        AdapterOptions o;
        std::string why;
        ASSERT_TRUE(sim::parseAdapterOptions(c.knobs, o, &why)) << why;
        o.settings = before;
        auto& adapter = m.ports.add(3, o);
        m.start(3, "COM3", true);
        m.form->setSettingsBackupFolder("/dev/null");
        m.form->setWithoutBackup(c.goOn ? TForm1::WithoutBackup::GoOn
                                        : TForm1::WithoutBackup::Stop);
        m.run->upgrade(kFile);
        m.finish();
        const Event r = m.resultEvent();
        EXPECT_EQ(m.run->result(), c.result);
        EXPECT_EQ(r.code, shell::exitCode(c.result));
        EXPECT_EQ(adapter.upgraded(), c.upgraded);
        for (const Event& d : m.named("dialog"))
            EXPECT_NE(d.kind, "question") << d.text;
        const auto back = m.named("before");
        if (!c.upgraded) {
            EXPECT_EQ(std::count(adapter.commands().begin(), adapter.commands().end(), "ATUPG"), 0);
            EXPECT_TRUE(m.steps().empty());
            EXPECT_FALSE(r.erased);
            EXPECT_EQ(adapter.stored(), before);
            EXPECT_EQ(r.text,
                      "not upgraded: the settings could not be saved first (/dev/null could not "
                      "be written: not a folder); nothing was erased; to upgrade without a copy "
                      "of them, add --without-settings-backup");
            EXPECT_TRUE(m.named("settings").empty());
        }
        if (c.result == Result::NotVerified) {
            EXPECT_EQ(r.text,
                      "upgraded, but the settings it changed have no saved copy: give back the "
                      "values read before (listed below) with: isdnta settings set --port COM3 "
                      "FILE");
        }
        ASSERT_EQ(back.size(), c.profileBack ? 1u : 0u);
        if (!c.profileBack)
            continue;
        // What is handed back reads as a profile of every value read first.
        const ParsedProfile p = parseProfile(back[0].text);
        EXPECT_TRUE(p.problems.empty());
        EXPECT_EQ(p.profile.switchType, 2);
        EXPECT_EQ(p.profile.spid1, "0123");
        EXPECT_EQ(p.profile.dialStandby, 9);
        EXPECT_EQ(p.profile.msn[0], "111");
        EXPECT_EQ(p.profile.sad[0], "9");
        EXPECT_EQ(back[0].settings, profileValues(p.profile));
        EXPECT_NE(back[0].text.find("# restore with: isdnta settings set --port COM3 THIS-FILE"),
                  std::string::npos);
    }
}

struct InterruptCase {
    const char* name;
    std::function<bool(const Event&)> at;  // the event the signal comes with
    bool erased;
    std::string said;  // in the result's text
};

// Interrupted as by a signal: the run ends at once, the port is closed,
// nothing more is sent, and an adapter between its erase and the end of the
// file is said to be left erased.
TEST(ShellRun, InterruptEndsTheRunAtOnce) {
    const InterruptCase cases[] = {
        {"in the transfer", [](const Event& e) { return e.event == "line" && e.line >= 30; }, true,
         "SEND3, line 30/100"},
        {"while erasing", [](const Event& e) { return e.event == "step" && e.text == "Y"; }, true,
         "step Y"},
        {"in the scan", [](const Event& e) { return e.event == "identified"; }, false, ""},
    };
    for (const InterruptCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.putFile(98 * 16);  // 100 lines
        auto& adapter = m.ports.add(3);
        m.start();
        bool signalled = false;
        m.onEvent = [&](const Event& e) {
            if (!signalled && c.at(e)) {
                signalled = true;
                // As the shell's signal handler: the loop stops, the run is
                // told once the handler in hand has returned.
                m.loop.setStopping(true);
                m.loop.post([&] { m.run->interrupt(); });
            }
        };
        m.run->upgrade(kFile);
        m.finish();
        ASSERT_TRUE(signalled);
        EXPECT_EQ(m.run->result(), Result::Interrupted);
        const Event r = m.resultEvent();
        EXPECT_EQ(r.result, "interrupted");
        EXPECT_EQ(r.code, 130);
        EXPECT_EQ(r.erased, c.erased);
        EXPECT_NE(r.text.find(c.said), std::string::npos) << r.text;
        EXPECT_FALSE(m.form->Comm1.isOpen());
        EXPECT_LT(adapter.firmwareLines(), 30);
        m.loop.setStopping(false);
        const long lines = adapter.firmwareLines();
        const auto sent = m.portEvents(PortEvent::Tx).size();
        m.loop.runFor(120000);
        EXPECT_EQ(adapter.firmwareLines(), lines);
        EXPECT_EQ(m.portEvents(PortEvent::Tx).size(), sent);
        EXPECT_FALSE(adapter.upgraded());
    }
}

// --- an interrupted upgrade --------------------------------------------------

// An adapter left in the middle of its firmware: every job says what to do
// and sends it nothing of an upgrade. Switched off and on, it is found in
// its driver: the scan counts it, the upgrade brings it back (a port named
// or not), the settings jobs say what to do.
TEST(ShellRun, AnInterruptedUpgradeSaysWhatToDoAndComesBack) {
    struct Case {
        const char* name;
        bool restarted;
        int port;  // 0: the port the scan finds
        enum { Scan, Upgrade, SettingsGet } job;
        Result result;
        const char* says;
    };
    const Case cases[] = {
        {"waiting: scan", false, 3, Case::Scan, Result::NoAdapter, "switch it off and on"},
        {"waiting: upgrade", false, 3, Case::Upgrade, Result::NoAdapter, "switch it off and on"},
        {"waiting: upgrade, no port", false, 0, Case::Upgrade, Result::NoAdapter,
         "switch it off and on"},
        {"restarted: scan", true, 3, Case::Scan, Result::Done, "has no firmware"},
        {"restarted: settings", true, 3, Case::SettingsGet, Result::NoAdapter, "has no firmware"},
        {"restarted: upgrade", true, 3, Case::Upgrade, Result::Done, nullptr},
        {"restarted: upgrade, no port", true, 0, Case::Upgrade, Result::Done, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        m.putFile();
        auto& adapter = m.ports.add(3);
        // Left after the erase, as an upgrade that was stopped there leaves it.
        adapter.receive("ATUPG\rY\r");
        ASSERT_TRUE(adapter.inFirmwarePhase());
        if (c.restarted)
            adapter.powerCycle();
        m.start(c.port, c.port ? "COM3" : "");
        if (c.job == Case::Scan)
            m.run->scan();
        else if (c.job == Case::Upgrade)
            m.run->upgrade(kFile);
        else
            m.run->settingsGet();
        m.finish();
        EXPECT_EQ(m.run->result(), c.result);
        const Event r = m.resultEvent();
        EXPECT_EQ(r.port, "COM3");
        // Identified as the adapter, in what its driver said: not as
        // another device, nor as a port that did not answer.
        const auto identified = m.named("identified");
        ASSERT_EQ(identified.size(), 1u);
        EXPECT_TRUE(identified[0].adapter);
        EXPECT_TRUE(identified[0].text.starts_with(c.restarted ? "Upgrade driver" : "Bad record"))
            << identified[0].text;
        EXPECT_EQ(r.oldVersion, identified[0].text);
        if (c.says) {
            EXPECT_NE(r.text.find("upgrade interrupted: the adapter on COM3"), std::string::npos)
                << r.text;
            EXPECT_NE(r.text.find(c.says), std::string::npos) << r.text;
        }
        const auto sent = m.portEvents(PortEvent::Tx);
        const bool upgraded = c.job == Case::Upgrade && c.result == Result::Done;
        EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                                [](const PortRecord& p) { return p.bytes == "ATUPG\r"; }),
                  upgraded ? 1 : 0);
        EXPECT_EQ(adapter.upgraded(), upgraded);
        if (upgraded) {
            EXPECT_EQ(adapter.flatImage(), m.image);
        }
    }
}

// --- settings ----------------------------------------------------------------

AdapterSettings unusualSettings() {
    AdapterSettings s;
    s.switchType = 12;
    s.spid = {"0123", "4567"};
    s.incoming = {{{"111", "1"}, {"222", "2"}}};
    s.outgoing = {{{"333", "3"}, {"444", "4"}}};
    s.standby = 8;
    s.uLaw = true;
    s.audio31k = true;
    return s;
}

// The profile that says exactly what the adapter holds.
SettingsProfile profileOf(const AdapterSettings& s) {
    SettingsProfile p;
    p.switchType = s.switchType;
    p.spid1 = s.spid[0];
    p.spid2 = s.spid[1];
    p.dialStandby = s.standby;
    p.codec = s.uLaw ? 1 : 0;
    p.callType = s.audio31k ? 1 : 0;
    p.msn = {s.incoming[0].msn, s.incoming[1].msn, s.outgoing[0].msn, s.outgoing[1].msn};
    p.sad = {s.incoming[0].sub, s.incoming[1].sub, s.outgoing[0].sub, s.outgoing[1].sub};
    return p;
}

TEST(ShellRun, SettingsGetWritesTheAdaptersSettings) {
    Machine m;
    auto& adapter = m.ports.add(3, knobs([](auto& o) { o.settings = unusualSettings(); }));
    m.start();
    m.run->settingsGet();
    m.finish();
    EXPECT_EQ(m.run->result(), Result::Done);
    const std::string& text = m.run->profileText();
    const ParsedProfile back = parseProfile(text);
    EXPECT_TRUE(back.problems.empty()) << text;
    EXPECT_EQ(back.profile, profileOf(adapter.stored())) << text;
    const auto profile = m.named("profile");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0].text, text);
    EXPECT_EQ(profile[0].settings, profileValues(back.profile));
    EXPECT_EQ(profile[0].settings.size(), static_cast<std::size_t>(kFieldCount));
    EXPECT_NE(text.find(adapter.options().versionLine), std::string::npos) << text;
    EXPECT_EQ(m.resultEvent().code, 0);
}

// A query without a reply: its key is left out, with why, and the result
// says the profile is not whole.
TEST(ShellRun, SettingsGetLeavesOutWhatWasNotAnswered) {
    Machine m;
    auto& adapter = m.ports.add(3, knobs([](auto& o) {
                                    o.settings = unusualSettings();
                                    o.noReply = {"ATSTBY?"};
                                }));
    m.start();
    m.run->settingsGet();
    m.finish();
    EXPECT_EQ(m.run->result(), Result::NotVerified);
    EXPECT_EQ(m.resultEvent().code, 6);
    const std::string& text = m.run->profileText();
    const ParsedProfile back = parseProfile(text);
    EXPECT_TRUE(back.problems.empty()) << text;
    SettingsProfile want = profileOf(adapter.stored());
    want.dialStandby.reset();
    EXPECT_EQ(back.profile, want) << text;
    const std::string why = formatEntry(english(msg::NotRead), english(msg::NoReply).c_str());
    EXPECT_NE(text.find("# dial_standby: " + why), std::string::npos) << text;
    // Nor is it among the event's values.
    const auto profile = m.named("profile");
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_EQ(profile[0].settings, profileValues(want));
    EXPECT_EQ(m.resultEvent().text, "dial_standby: " + why);
}

TEST(ShellRun, SettingsSetStoresTheProfileAndReadsItBack) {
    Machine m;
    auto& adapter = m.ports.add(3);
    m.start();
    SettingsProfile p;
    p.switchType = 12;
    p.spid1 = "0123456789";
    p.dialStandby = 8;
    p.codec = 1;
    p.msn[1] = "555";
    p.sad[1] = "7";
    p.msn[3] = "";
    m.run->settingsSet(p);
    m.finish();
    EXPECT_EQ(m.run->result(), Result::Done) << m.resultEvent().text;
    EXPECT_EQ(m.resultEvent().code, 0);
    AdapterSettings want;
    want.switchType = 12;
    want.spid[0] = "0123456789";
    want.standby = 8;
    want.uLaw = true;
    want.incoming[1] = {"555", "7"};
    want.outgoing[1].msn = "";
    EXPECT_EQ(adapter.stored(), want);
    EXPECT_EQ(adapter.storeCount(), 1);
    EXPECT_FALSE(m.form->Comm1.isOpen());
}

struct SetCase {
    const char* name;
    std::function<void(AdapterOptions&)> knob;
    std::function<void(SettingsProfile&)> profile;
    Result result;
    int code;
    bool written;                // any write command went out
    const char* says = nullptr;  // the result's text; none: not checked
};

TEST(ShellRun, SettingsSetRefusedOrNotAsWritten) {
    const std::string tooLong(FormState::kValueRoom, '9');  // with SAD1's digit, one too many
    const auto unreadPots1 = [](AdapterOptions& o) {
        o.settings.incoming[0] = {"111", "45"};
        o.noReply = {"AT&ZI0?"};
    };
    const SetCase cases[] = {
        {"a line the adapter refuses", [](auto& o) { o.errorFor = {"AT&ZI0="}; },
         [](auto& p) { p.msn[0] = "4711"; }, Result::SettingsRefused, 6, true,
         "the adapter answered ERROR to AT&ZI0=4711* and keeps msn1 = 1234567, sad1 = \"\""},
        {"a line refused among others", [](auto& o) { o.errorFor = {"ATSPID0="}; },
         [](auto& p) {
             p.spid1 = "0123";
             p.dialStandby = 8;
         },
         Result::SettingsRefused, 6, true,
         "the adapter answered ERROR to ATSPID0=0123 and keeps spid1 = \"\"; the rest was "
         "written and read back as written"},
        {"the store refused", [](auto& o) { o.errorFor = {"AT&W"}; },
         [](auto& p) { p.dialStandby = 8; }, Result::SettingsRefused, 6, true,
         "it answered ERROR to the store (AT&W0&W1): nothing was stored, and what it took is "
         "lost when it restarts"},
        {"a standby the adapter never gave", [](auto&) {}, [](auto& p) { p.dialStandby = 99; },
         Result::SettingsRefused, 6, false,
         "dial_standby = 99: the adapter offers 3 to 10 seconds (or the value it reported); "
         "nothing was written"},
        {"an MSN too long with the SAD held", [](auto& o) { o.settings.incoming[0].sub = "1"; },
         [&](auto& p) { p.msn[0] = tooLong; }, Result::SettingsRefused, 6, false,
         "msn1 and sad1: more than 71 digits together (sad1 as the adapter has it: \"1\"); "
         "nothing was written"},
        {"read back otherwise", [](auto& o) { o.answer["ATSTBY?"] = "STBY=7"; },
         [](auto& p) { p.dialStandby = 8; }, Result::NotVerified, 6, true},
        {"gone in the write", [](auto& o) { o.vanishOn = "ATSTBY="; },
         [](auto& p) { p.dialStandby = 8; }, Result::Gone, 5, true,
         "the device hung up or was unplugged during the write"},
        // An MSN and its sub-address are one command: the one not read
        // would be wiped, unless the profile gives it too.
        {"an MSN whose SAD was not read", unreadPots1, [](auto& p) { p.msn[0] = "5550101"; },
         Result::SettingsRefused, 6, false,
         "sad1 could not be read from the adapter, and goes out with msn1, so the write would "
         "overwrite it: give sad1 too, or read the settings again; nothing was written"},
        {"an MSN with its SAD, neither read", unreadPots1,
         [](auto& p) {
             p.msn[0] = "5550101";
             p.sad[0] = "45";
         },
         Result::NotVerified, 6, true},
        // The first line unanswered or refused stops the write: the window's
        // "Modem Error", in what the adapter did.
        {"the switch type refused",
         [](auto& o) { o.switchWrite = AdapterOptions::SwitchWrite::Error; },
         [](auto& p) { p.dialStandby = 8; }, Result::Failed, 1, true,
         "the adapter answered ERROR to ATP=6; nothing more was written"},
        {"the switch type unanswered",
         [](auto& o) { o.switchWrite = AdapterOptions::SwitchWrite::Silent; },
         [](auto& p) { p.dialStandby = 8; }, Result::Failed, 1, true,
         "no answer to ATP=6; nothing more was written"},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Machine m;
        AdapterOptions o;
        c.knob(o);
        auto& adapter = m.ports.add(3, o);
        m.start();
        SettingsProfile p;
        c.profile(p);
        m.run->settingsSet(p);
        m.finish();
        EXPECT_EQ(m.run->result(), c.result);
        const Event r = m.resultEvent();
        EXPECT_EQ(r.code, c.code);
        EXPECT_FALSE(r.text.empty());
        if (c.says) {
            EXPECT_EQ(r.text, c.says);
        }
        const auto& sent = adapter.commands();
        const bool wrote = std::any_of(sent.begin(), sent.end(), [](const std::string& s) {
            return s.find('=') != std::string::npos || s.starts_with("AT&W");
        });
        EXPECT_EQ(wrote, c.written);
        if (c.result == Result::Gone) {
            EXPECT_EQ(adapter.storeCount(), 0);
            EXPECT_FALSE(m.form->Comm1.isOpen());
        }
        if (!c.written) {
            EXPECT_EQ(adapter.storeCount(), 0);
            // The form warns in the window's words; the result has the shell's.
            ASSERT_EQ(m.named("dialog").size(), 1u);
            EXPECT_EQ(m.named("dialog")[0].kind, "warning");
            EXPECT_NE(r.text, m.named("dialog")[0].text);
        }
    }
}

}  // namespace
}  // namespace isdnta::test
