// The port scan in virtual time: which port is asked what, and when.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "support/FrontPorts.h"
#include "support/PluggedPorts.h"
#include "support/Rig.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

using sim::AdapterOptions;

AdapterOptions withMode(AdapterOptions::Mode mode) {
    AdapterOptions o;
    o.mode = mode;
    return o;
}

const AdapterOptions kSilent = withMode(AdapterOptions::Mode::Silent);
const AdapterOptions kOtherDevice = withMode(AdapterOptions::Mode::OtherDevice);

const std::string kReady = english(msg::Ready);
const std::string kDetectError = english(msg::DetectError);

TEST(Scan, AdapterOnCom3BehindSilentCom1AndMissingCom2) {
    Rig rig;
    rig.ports.add(1, kSilent);
    auto& adapter = rig.ports.add(3);
    TForm1& f = rig.start();

    rig.loop.runFor(30000);

    // COM1 opens at the first tick and is asked with ATI0 (RunMode::Upgrade).
    auto tx1 = rig.events(PortEvent::Tx, 1);
    ASSERT_EQ(tx1.size(), 2u);
    EXPECT_EQ(tx1[0].bytes, "ATE1\r");
    EXPECT_EQ(tx1[0].at, 400);
    EXPECT_EQ(tx1[1].bytes, "ATI0\r");
    EXPECT_EQ(tx1[1].at, 700);
    // COM1 gave no reply: ERROR, 1800 ms after the identification command.
    auto panel7 = rig.texts("Panel7");
    ASSERT_GE(panel7.size(), 2u);
    EXPECT_EQ(panel7[0].text, "ERROR");
    EXPECT_EQ(panel7[0].at, 2500);

    // COM2 does not exist; COM3 is tried 100 ms later and asked with ATI3.
    auto opens = rig.events(PortEvent::Open);
    ASSERT_EQ(opens.size(), 2u);
    EXPECT_EQ(opens[1].port, 3);
    EXPECT_EQ(opens[1].at, 2700);
    auto tx3 = rig.events(PortEvent::Tx, 3);
    ASSERT_EQ(tx3.size(), 2u + 12u);  // then the twelve settings queries
    EXPECT_EQ(tx3[0].bytes, "ATE1\r");
    EXPECT_EQ(tx3[0].at, 3000);
    EXPECT_EQ(tx3[1].bytes, "ATI3\r");
    EXPECT_EQ(tx3[1].at, 3300);
    EXPECT_EQ(tx3[2].bytes, "ATP?\r");
    EXPECT_EQ(tx3[13].bytes, "ATI5\r");
    const std::vector<std::string> identified(adapter.commands().begin(),
                                              adapter.commands().begin() + 2);
    EXPECT_EQ((std::vector<std::string>{"ATE1", "ATI3"}), identified);

    EXPECT_EQ(panel7[1].text, adapter.options().versionLine);
    EXPECT_EQ(panel7[1].at, 5100);
    EXPECT_EQ(f.ComPort.Text(), "COM3");
    EXPECT_EQ(f.state.AdapterFound, 1);

    // After the read-back's last query Timer1 returns to the scan, whose
    // next tick closes COM3 and ends it.
    auto closes = rig.events(PortEvent::Close, 3);
    ASSERT_EQ(closes.size(), 1u);
    // (or sooner: the last reply's "OK" still cuts Timer1 to 2 ms).
    EXPECT_GT(closes[0].at, tx3.back().at);
    EXPECT_LE(closes[0].at, tx3.back().at + 100);
    EXPECT_FALSE(f.Comm1.isOpen());
    EXPECT_EQ(f.Panel14.Text(), kReady);
    EXPECT_EQ(rig.texts("Panel14").back().at, closes[0].at);
    EXPECT_EQ(f.Progress.Value(), 0);
    EXPECT_EQ(f.state.StepCounter, 9);
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_FALSE(f.Timer1.Enabled());
    EXPECT_EQ(f.Timer1.HandlerName(), "Timer1Timer");
}

TEST(Scan, AnOpenPortCostsTwoAndAHalfSeconds) {
    Rig rig;
    for (int n = 1; n <= 8; ++n)
        rig.ports.add(n, kSilent);
    rig.start();
    rig.loop.runFor(30000);
    auto opens = rig.events(PortEvent::Open);
    ASSERT_EQ(opens.size(), 8u);
    for (std::size_t i = 1; i < opens.size(); ++i)
        EXPECT_EQ(opens[i].at - opens[i - 1].at, 2500);
    // After COM8 the scan ends with the error box.
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].text, kDetectError);
    EXPECT_EQ(rig.dialogs.shown[0].at, 100 + 8 * 2500);
}

TEST(Scan, NoPortsAtAllEndsAfterEightTicksWithTheErrorBox) {
    Rig rig;
    TForm1& f = rig.start();
    rig.loop.runFor(2000);
    EXPECT_TRUE(rig.events(PortEvent::Open).empty());
    auto status = rig.texts("Panel14");
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status[1].text, english(msg::ScanningPort) + "1...");
    EXPECT_EQ(status[1].at, 100);
    EXPECT_EQ(status.back().text, kReady);
    EXPECT_EQ(status.back().at, 900);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(rig.dialogs.shown[0].text, kDetectError);
    EXPECT_EQ(f.Progress.Value(), 0);
}

TEST(Scan, AutoOffOpensNothingAndEndsAtTheFirstTick) {
    Rig rig;
    rig.ports.add(1);
    TForm1& f = rig.start({"AUTOOFF"});
    rig.loop.runFor(5000);
    EXPECT_EQ(rig.ports.opens(1), 0);
    EXPECT_EQ(f.Panel14.Text(), kReady);
    EXPECT_EQ(rig.texts("Panel14").back().at, 100);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].at, 100);
    EXPECT_EQ(f.Progress.Value(), 0);
}

TEST(Scan, AnotherDeviceIsShownAndPassedOver) {
    Rig rig;
    auto& modem = rig.ports.add(1, kOtherDevice);
    auto& adapter = rig.ports.add(2);
    TForm1& f = rig.start();
    rig.loop.runFor(10000);
    auto panel7 = rig.texts("Panel7");
    ASSERT_EQ(panel7.size(), 2u);
    EXPECT_EQ(panel7[0].text, modem.options().otherDeviceLine);
    EXPECT_EQ(panel7[1].text, adapter.options().versionLine);
    EXPECT_EQ(f.ComPort.Text(), "COM2");
    EXPECT_TRUE(rig.dialogs.shown.empty());
}

TEST(Scan, LowerCaseIsdnIsNotTheAdapter) {
    Rig rig;
    AdapterOptions o;
    o.versionLine = "isdn modem 1.0";
    rig.ports.add(1, o);
    TForm1& f = rig.start();
    rig.loop.runFor(30000);
    EXPECT_EQ(f.state.AdapterFound, 0);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
}

TEST(Scan, AReplyLineLongerThan80CharactersIsCut) {
    Rig rig;
    AdapterOptions o;
    o.versionLine = "ISDN " + std::string(95, 'x');
    rig.ports.add(1, o);
    TForm1& f = rig.start();
    rig.loop.runFor(3000);
    EXPECT_EQ(f.Panel7.Text(), o.versionLine.substr(0, 80));
}

TEST(Scan, UserScanForgetsTheAdapterOfTheEarlierScan) {
    Rig rig;
    rig.ports.add(1, kOtherDevice);
    rig.ports.add(2);
    TForm1& f = rig.start();
    rig.loop.runFor(10000);
    ASSERT_EQ(f.state.AdapterFound, 1);

    // The adapter is gone: the next scan must not hand COM1's modem to the read-back.
    rig.ports.setBusy(2, true);
    f.Label1.userClick();
    rig.loop.runFor(30000);
    EXPECT_EQ(f.state.AdapterFound, 0);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].text, kDetectError);
    EXPECT_EQ(f.ComPort.Text(), "COM1");  // the last port that opened
}

TEST(Scan, UserScanTakesOverFromARunningOperation) {
    Rig rig;
    rig.ports.add(1, kSilent);
    rig.ports.add(2);
    TForm1& f = rig.start();
    rig.loop.runFor(800);  // COM1 open, its wait on Timer3 pending
    ASSERT_TRUE(f.Comm1.isOpen());
    ASSERT_TRUE(f.Timer3.Enabled());
    // As if an upgrade had left the sending-phase handler and the wait sign.
    f.Comm1.setOnReceiveData("Comm1ReceiveClear", [](const std::uint8_t*, std::uint16_t) {});
    f.Button4.setVisible(true);

    f.SpeedButton1.userClick();
    EXPECT_FALSE(f.Comm1.isOpen());
    EXPECT_FALSE(f.Timer2.Enabled());
    EXPECT_FALSE(f.Timer3.Enabled());
    EXPECT_EQ(f.Comm1.OnReceiveDataName(), "Comm1ReceiveData");
    EXPECT_FALSE(f.Button4.Visible());

    rig.loop.runFor(30000);
    // The interrupted wait never fires into the new scan: COM1's ERROR comes
    // 2500 ms after the new scan's first tick, not at the old 1800.
    auto panel7 = rig.texts("Panel7");
    ASSERT_EQ(panel7.size(), 2u);
    EXPECT_EQ(panel7[0].text, "ERROR");
    EXPECT_EQ(panel7[0].at, 800 + 2500);
    EXPECT_EQ(f.ComPort.Text(), "COM2");
    EXPECT_EQ(f.Panel14.Text(), kReady);
}

TEST(Scan, SplitRepliesStillMeetTheAwaitedText) {
    Rig rig;
    AdapterOptions o;
    o.chunk = 1;
    rig.ports.add(1, o);
    TForm1& f = rig.start({"AUTOOFF"});
    f.Comm1.setPort(1);
    ASSERT_TRUE(f.Comm1.CommOpen());
    f.WaitString("OK");
    f.Comm1.CommWrite("AT\r", 3);
    rig.loop.runFor(200);
    EXPECT_EQ(f.state.ExpectMet, 1);
    EXPECT_EQ(f.Timer1.Interval(), 2);
}

// The driver may split a reply anywhere; the "OLD" row still shows the whole line.
TEST(Scan, VersionLineSplitIntoSmallDeliveriesIsShownWhole) {
    for (std::size_t chunk : {1u, 3u, 7u}) {
        Rig rig;
        AdapterOptions o;
        o.chunk = chunk;
        rig.ports.add(1, o);
        TForm1& f = rig.start();
        rig.loop.runFor(3000);
        EXPECT_EQ(f.Panel7.Text(), o.versionLine) << "chunk " << chunk;
        EXPECT_EQ(f.state.AdapterFound, 1);
    }
}

OpenFailure refusal(OpenFailure::Kind kind, std::string device, std::string group = {},
                    std::string program = {}, int pid = 0) {
    OpenFailure f;
    f.kind = kind;
    f.device = std::move(device);
    f.group = std::move(group);
    f.program = std::move(program);
    f.pid = pid;
    return f;
}

using Kind = OpenFailure::Kind;

// Without permission, the advice fits the device: the group to join where
// its members may use it; where no group may (root:root 0600), whose it is
// and its mode, since joining a group cannot help; the usual group only
// where nothing of the device is known.
TEST(Scan, NoPermissionSaysWhatWouldHelp) {
    OpenFailure noGroup = refusal(Kind::Permission, "/dev/ttyS2");
    noGroup.owner = "root";
    noGroup.ownerGroup = "root";
    noGroup.mode = 0600;
    OpenFailure groupMay = refusal(Kind::Permission, "/dev/ttyS1", "uucp");
    groupMay.owner = "root";
    groupMay.ownerGroup = "uucp";
    groupMay.mode = 0660;
    const std::pair<OpenFailure, std::string> cases[] = {
        {groupMay, formatEntry(english(msg::UnopenedNoPermission), 2, "/dev/ttyS1", "uucp")},
        {noGroup,
         formatEntry(english(msg::UnopenedNoGroup), 2, "/dev/ttyS2", "root", "root", "0600")},
        {refusal(Kind::Permission, "/dev/ttyS3"),
         formatEntry(english(msg::UnopenedNoPermission), 2, "/dev/ttyS3", "dialout")},
    };
    for (const auto& [failure, line] : cases) {
        Rig rig;
        rig.ports.add(1, kSilent);
        FrontPorts refusing(rig.ports);
        refusing.refusals = {{2, failure}};
        rig.provider = &refusing;
        rig.start();
        rig.loop.runFor(30000);
        ASSERT_EQ(rig.dialogs.shown.size(), 2u) << failure.device;
        EXPECT_EQ(rig.dialogs.shown[0].text, english(msg::UnopenedHead) + "\r" + line);
    }
}

// A port that exists but could not be opened, for lack of permission or
// because another program holds it, may be the adapter's: the technician
// learns which and what to do, in a warning before the detect-error box.
// Nothing else of the scan changes: it runs as if those ports were absent.
TEST(Scan, PortsThatCouldNotBeOpenedAreNamedBeforeTheErrorBox) {
    Rig baseline;
    baseline.ports.add(1, kSilent);
    baseline.start();
    baseline.loop.runFor(30000);

    Rig rig;
    rig.ports.add(1, kSilent);
    FrontPorts refusing(rig.ports);
    refusing.refusals = {
        {2, refusal(Kind::Permission, "/dev/ttyS1", "uucp")},
        {4, refusal(Kind::Busy, "/dev/ttyUSB0", "", "minicom", 4242)},
        {5, refusal(Kind::Busy, "/dev/ttyUSB1", "", "", 4243)},  // a lock file's pid, no name
        {6, refusal(Kind::Permission, "/dev/ttyACM0")},
        {7, refusal(Kind::Missing, "/dev/ttyUSB2")},
        {8, refusal(Kind::Other, "/dev/ttyS0")},
    };
    rig.provider = &refusing;
    rig.start();
    rig.loop.runFor(30000);

    ASSERT_EQ(rig.dialogs.shown.size(), 2u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Warning);
    EXPECT_EQ(rig.dialogs.shown[0].text,
              english(msg::UnopenedHead) + "\r" +
                  formatEntry(english(msg::UnopenedNoPermission), 2, "/dev/ttyS1", "uucp") + "\r" +
                  formatEntry(english(msg::UnopenedHeldBy), 4, "/dev/ttyUSB0", "minicom", 4242) +
                  "\r" + formatEntry(english(msg::UnopenedHeld), 5, "/dev/ttyUSB1") + "\r" +
                  formatEntry(english(msg::UnopenedNoPermission), 6, "/dev/ttyACM0", "dialout"));
    EXPECT_EQ(rig.dialogs.shown[1].kind, DialogKind::Error);
    EXPECT_EQ(rig.dialogs.shown[1].text, kDetectError);
    ASSERT_EQ(baseline.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].at, baseline.dialogs.shown[0].at);
    EXPECT_EQ(rig.dialogs.shown[1].at, baseline.dialogs.shown[0].at);

    // Every change of the window and every port event, at the same time.
    auto changes = [](const Rig& r) {
        std::vector<std::tuple<Millis, std::string, std::string, std::string>> out;
        for (const auto& c : r.changes)
            out.emplace_back(c.at, c.control, c.prop, c.text);
        return out;
    };
    auto portEvents = [](const Rig& r) {
        std::vector<std::tuple<Millis, PortEvent, int, std::string>> out;
        for (const auto& e : r.portLog)
            out.emplace_back(e.at, e.event, e.port, e.bytes);
        return out;
    };
    EXPECT_EQ(changes(rig), changes(baseline));
    EXPECT_EQ(portEvents(rig), portEvents(baseline));
}

// No warning when the adapter was found, when no port that exists was
// refused, or for a refusal of an earlier scan.
TEST(Scan, NoWarningWithoutAPortToActOn) {
    struct Case {
        const char* what;
        std::map<int, OpenFailure> refusals;
        int adapterPort;  // 0: none
        std::size_t boxes;
    };
    const Case cases[] = {
        {"adapter found behind a busy and a forbidden port",
         {{1, refusal(Kind::Busy, "/dev/ttyUSB0", "", "minicom", 42)},
          {2, refusal(Kind::Permission, "/dev/ttyUSB1", "dialout")}},
         3,
         0},
        {"only missing ports and other failures",
         {{1, refusal(Kind::Missing, "/dev/ttyUSB0")}, {2, refusal(Kind::Other, "/dev/ttyUSB1")}},
         0,
         1},
        {"no reason known", {{1, OpenFailure{}}}, 0, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        if (c.adapterPort)
            rig.ports.add(c.adapterPort);
        FrontPorts refusing(rig.ports);
        refusing.refusals = c.refusals;
        rig.provider = &refusing;
        rig.start();
        rig.loop.runFor(30000);
        ASSERT_EQ(rig.dialogs.shown.size(), c.boxes) << c.what;
        if (c.boxes) {
            EXPECT_EQ(rig.dialogs.shown[0].text, kDetectError) << c.what;
        }
    }
}

// Closing the window while the warning is up ends the program there: no
// error box after it, which nobody would see and would keep it running.
TEST(Scan, ClosingTheWindowDuringTheWarningShowsNoErrorBox) {
    Rig rig;
    FrontPorts refusing(rig.ports);
    refusing.refusals = {{1, refusal(Kind::Permission, "/dev/ttyUSB0", "dialout")}};
    rig.provider = &refusing;
    rig.dialogs.onShow = [&] { rig.form->CancelClick(); };
    rig.start();
    rig.loop.runFor(30000);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Warning);
}

TEST(Scan, AScanWarnsOnlyOfItsOwnRefusals) {
    Rig rig;
    FrontPorts refusing(rig.ports);
    refusing.refusals = {{3, refusal(Kind::Busy, "/dev/ttyUSB0", "", "minicom", 42)}};
    rig.provider = &refusing;
    TForm1& f = rig.start();
    rig.loop.runFor(30000);
    ASSERT_EQ(rig.dialogs.shown.size(), 2u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Warning);

    // The user closed the program; the port is now simply empty.
    refusing.refusals.clear();
    f.Label1.userClick();
    rig.loop.runFor(30000);
    ASSERT_EQ(rig.dialogs.shown.size(), 3u);
    EXPECT_EQ(rig.dialogs.shown[2].kind, DialogKind::Error);
}

// A technician without the right to the ports, scanning again and again,
// is told once: each later scan names only the refusals no warning has
// named yet, and with none new goes straight to the error box.
TEST(Scan, EachRefusedPortIsWarnedOfOnce) {
    const OpenFailure s1 = refusal(Kind::Permission, "/dev/ttyS1", "dialout");
    const OpenFailure s5 = refusal(Kind::Permission, "/dev/ttyS5", "dialout");
    const OpenFailure usb = refusal(Kind::Busy, "/dev/ttyUSB0", "", "minicom", 42);
    const OpenFailure s1Held = refusal(Kind::Busy, "/dev/ttyS1", "", "minicom", 43);
    const struct Scan {
        const char* what;
        std::map<int, OpenFailure> refusals;
        std::vector<std::pair<int, OpenFailure>> warned;  // empty: no warning
    } scans[] = {
        {"start-up: two ports without permission, in one warning",
         {{2, s1}, {6, s5}},
         {{2, s1}, {6, s5}}},
        {"the same again", {{2, s1}, {6, s5}}, {}},
        {"and again", {{2, s1}, {6, s5}}, {}},
        {"one more port held", {{2, s1}, {4, usb}, {6, s5}}, {{4, usb}}},
        {"one port now held instead", {{2, s1Held}, {4, usb}, {6, s5}}, {{2, s1Held}}},
        {"fewer", {{6, s5}}, {}},
    };
    Rig rig;
    FrontPorts refusing(rig.ports);
    rig.provider = &refusing;
    TForm1* f = nullptr;
    for (const Scan& scan : scans) {
        SCOPED_TRACE(scan.what);
        refusing.refusals = scan.refusals;
        const std::size_t before = rig.dialogs.shown.size();
        if (f)
            f->Label1.userClick();
        else
            f = &rig.start();
        rig.loop.runFor(30000);
        std::vector<DialogKind> kinds;
        for (std::size_t i = before; i < rig.dialogs.shown.size(); ++i)
            kinds.push_back(rig.dialogs.shown[i].kind);
        if (scan.warned.empty()) {
            EXPECT_EQ(kinds, std::vector<DialogKind>{DialogKind::Error});
            continue;
        }
        ASSERT_EQ(kinds, (std::vector<DialogKind>{DialogKind::Warning, DialogKind::Error}));
        std::string text = english(msg::UnopenedHead);
        for (const auto& [port, why] : scan.warned)
            text += "\r" + (why.kind == Kind::Permission
                                ? formatEntry(english(msg::UnopenedNoPermission), port,
                                              why.device.c_str(), why.group.c_str())
                                : formatEntry(english(msg::UnopenedHeldBy), port,
                                              why.device.c_str(), why.program.c_str(), why.pid));
        EXPECT_EQ(rig.dialogs.shown[before].text, text);
    }
}

// An adapter plugged in after start-up is found by the next scan the user
// starts, from either control, and the port list's hint follows; a device
// pulled since is no longer given. The scan at start-up takes the ports as
// they were made.
TEST(Scan, AUserScanTakesTheMachinesDevicesAsTheyAreNow) {
    const std::string noDevices =
        "COM1: no device\nCOM2: no device\nCOM3: no device\nCOM4: no device\n"
        "COM5: no device\nCOM6: no device\nCOM7: no device\nCOM8: no device";
    const std::string plugged =
        "COM1: no device\nCOM2: /dev/serial/by-id/usb-TA-if00-port0\nCOM3: no device\n"
        "COM4: no device\nCOM5: no device\nCOM6: no device\nCOM7: no device\n"
        "COM8: no device";
    for (const char* control : {"SpeedButton1", "Label1"}) {
        SCOPED_TRACE(control);
        Rig rig;
        rig.ports.add(2);
        PluggedPorts ports(rig.ports, {});
        rig.provider = &ports;
        TForm1& f = rig.start();
        rig.loop.runFor(30000);
        EXPECT_EQ(ports.rescans, 0);
        EXPECT_EQ(f.state.AdapterFound, 0);
        EXPECT_EQ(f.ComPort.Hint(), noDevices);

        ports.plugged = {{2, deviceInfo("/dev/serial/by-id/usb-TA-if00-port0")}};
        f.controls.get(control).userClick();
        EXPECT_EQ(ports.rescans, 1);
        EXPECT_EQ(f.ComPort.Hint(), plugged);
        rig.loop.runFor(30000);
        EXPECT_EQ(f.state.AdapterFound, 1);
        EXPECT_EQ(f.ComPort.Text(), "COM2");
        ASSERT_EQ(rig.events(PortEvent::Open, 2).size(), 1u);

        ports.plugged.clear();
        f.controls.get(control).userClick();
        EXPECT_EQ(f.ComPort.Hint(), noDevices);
        rig.loop.runFor(30000);
        EXPECT_EQ(rig.events(PortEvent::Open, 2).size(), 1u) << "the pulled device is not opened";
        EXPECT_EQ(f.state.AdapterFound, 0);
    }
}

// The ports are looked at again only once the port of whatever ran is
// closed: an open connection never has its device changed under it.
TEST(Scan, TheDevicesAreReadAgainOnlyWithNoPortOpen) {
    Rig rig;
    rig.ports.add(1);
    PluggedPorts ports(rig.ports, {{1, deviceInfo("/dev/ttyUSB0")}});
    rig.provider = &ports;
    TForm1& f = rig.start();
    std::vector<bool> openAtRescan;
    ports.onRescan = [&] { openAtRescan.push_back(f.Comm1.isOpen()); };
    // Into the read-back of the adapter's settings, its port open.
    while (!(f.Comm1.isOpen() && f.Timer1.HandlerName() == "GetSetCMD") && rig.loop.now() < 30000)
        rig.loop.runFor(10);
    ASSERT_TRUE(f.Comm1.isOpen());
    f.Label1.userClick();
    rig.loop.runFor(30000);
    EXPECT_EQ(openAtRescan, std::vector<bool>{false});
    EXPECT_EQ(f.state.AdapterFound, 1);
}

}  // namespace
}  // namespace isdnta::test
