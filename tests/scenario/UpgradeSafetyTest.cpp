// An upgrade against the slips and device behaviour that used to leave the
// adapter erased: a second click, a file the adapter will reject, a device
// lost mid-run, keys typed into the terminal, a file replaced after the
// click, the window closed or the program ended during a run. Virtual time.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

const char* const kFile = "/fw/new.abs";
const std::string kThankYou = english(msg::UpgradeDone);

class UpgradeSafety : public testing::Test {
  protected:
    TForm1& start(std::string file, sim::AdapterOptions o = {}) {
        rig.system.put(kFile, std::move(file));
        adapter = &rig.ports.add(3, std::move(o));
        f = &rig.readyToUpgrade(kFile);
        return *f;
    }
    TForm1& startGood(std::size_t imageBytes = 8 * 16, sim::AdapterOptions o = {}) {
        image = testImage(imageBytes);
        return start(srecordFile(image), std::move(o));
    }
    // The steps' schedule counts from their start, after the settings read.
    void click() {
        f->UPGRADE.userClick();
        t0 = rig.runUntilUpgradeSteps();
        rig.forgetBefore(t0);
    }
    void runToEnd() {
        rig.loop.runUntil([&] { return !f->upgradeRunning(); }, 600000);
    }
    int sent(std::string_view command) const {
        int n = 0;
        for (const auto& r : rig.events(PortEvent::Tx))
            n += r.bytes == command;
        return n;
    }
    std::vector<const Control*> guarded() const {
        return {&f->UPGRADE,      &f->ComPort,      &f->Edit1,   &f->Edit2,  &f->Label1,
                &f->SpeedButton1, &f->SpeedButton2, &f->Button2, &f->Button3};
    }
    void expectEnabled(bool on) const {
        for (const Control* c : guarded())
            EXPECT_EQ(c->Enabled(), on) << c->name();
    }

    Rig rig;
    sim::Adapter* adapter = nullptr;
    TForm1* f = nullptr;
    std::vector<std::uint8_t> image;
    Millis t0 = 0;
};

// Clicks on Upgrade, the file and port controls during a run change nothing:
// they are disabled until the run ends, and a click that gets through
// anyway restarts nothing.
TEST_F(UpgradeSafety, ASecondClickDuringARunChangesNothing) {
    startGood();
    expectEnabled(true);
    click();
    expectEnabled(false);
    for (Millis at : {100, 1000, 13400 + 10, 20000}) {
        rig.loop.runFor(at - (rig.loop.now() - t0));
        f->UPGRADE.userClick();  // disabled: the model drops it
        f->UPGRADEClick();       // and the handler itself refuses
        f->Edit1.userEdit("/fw/other.abs");
        f->ComPort.userEdit("COM4");
    }
    runToEnd();
    EXPECT_EQ(sent("ATUPG\r"), 1);
    EXPECT_EQ(f->Edit1.Text(), kFile);
    EXPECT_EQ(f->ComPort.Text(), "COM3");
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
    EXPECT_EQ(adapter->flatImage(), image);
    expectEnabled(true);
}

// A run that fails gives the controls back as well.
TEST_F(UpgradeSafety, AFailedRunEnablesTheControlsAgain) {
    sim::AdapterOptions o;
    o.mute = sim::AdapterOptions::Step::Y;
    image = testImage(64);
    start(srecordFile(image), o);
    click();
    runToEnd();
    EXPECT_EQ(f->Panel14.Text(), english(msg::UpgradeError));
    expectEnabled(true);
}

// The settings OK buttons start nothing while a run holds the port.
TEST_F(UpgradeSafety, SettingsWriteWaitsForTheRun) {
    startGood();
    click();
    rig.loop.runFor(2000);
    f->Button2.userClick();
    f->Button2Click();
    runToEnd();
    EXPECT_EQ(sent("ATP=6\r"), 0);
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
}

// Keys typed into the terminal during a run reach neither the port nor the
// terminal; afterwards they do again.
TEST_F(UpgradeSafety, TypedKeysStayOutOfTheFirmwareStream) {
    startGood();
    f->Memo1.setVisible(true);
    click();
    rig.loop.runFor(13400 + 8);  // inside the transfer's step
    const std::string shown = f->Memo1.Text();
    for (char c : std::string("ATI0\r"))
        f->Memo1.userKey(c);
    EXPECT_EQ(f->Memo1.Text(), shown);
    runToEnd();
    EXPECT_EQ(adapter->flatImage(), image);
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
    rig.portLog.clear();
    f->Memo1.userKey('A');
    EXPECT_EQ(rig.events(PortEvent::Tx).size(), 0u);  // the port is closed now
    EXPECT_TRUE(f->Memo1.Text().ends_with("A"));
}

// The file is read once, at the click: what the transfer sends is that
// copy, whatever the path holds later.
TEST_F(UpgradeSafety, TheFileIsReadOnceAtTheClick) {
    startGood();
    const int before = rig.system.reads;
    click();
    rig.system.put(kFile, std::string(100000, '0'));  // replaced after the click
    runToEnd();
    EXPECT_EQ(rig.system.reads - before, 1);
    EXPECT_EQ(adapter->flatImage(), image);
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
}

// A file that cannot be had says why on the status line's hint; nothing is
// opened.
TEST_F(UpgradeSafety, AnUnreadableFileSaysWhy) {
    startGood();
    rig.system.unreadable.insert(kFile);
    click();
    EXPECT_EQ(f->Panel14.Text(), english(msg::FileNotFound));
    EXPECT_EQ(f->Panel14.Hint(),
              formatEntry(english(msg::FileUnreadable), "No such file or directory"));
    EXPECT_TRUE(rig.events(PortEvent::Open).empty());
    EXPECT_FALSE(f->upgradeRunning());
}

// A file with nothing in it says so; nothing is opened.
TEST_F(UpgradeSafety, AnEmptyFileSaysWhy) {
    for (const char* bytes : {"", "\x1a", "\x1aS9030000FC\r\n"}) {
        start(bytes);
        click();
        EXPECT_EQ(f->Panel14.Text(), english(msg::FileNotFound));
        EXPECT_EQ(f->Panel14.Hint(), english(msg::FileEmpty)) << bytes;
        EXPECT_TRUE(rig.events(PortEvent::Open).empty());
    }
}

struct BadFile {
    const char* name;
    std::string (*make)(const std::string& good);
    int line;
    const char* finding;
};

std::string lfOnly(const std::string& good) {
    std::string s = good;
    std::erase(s, '\r');
    return s;
}
std::string badChecksum(const std::string& good) {
    std::string s = good;
    const auto third = s.find("\r\n", s.find("\r\n", s.find("\r\n") + 2) + 2);
    s[third - 1] = s[third - 1] == '0' ? '1' : '0';  // line 3's checksum
    return s;
}
std::string cutShort(const std::string& good) {
    return good.substr(0, good.rfind("S9"));
}
std::string noRecords(const std::string&) {
    return ":10010000214601360121470136007EFE09D2190140\r\n:00000001FF\r\n";
}

class UpgradeSafetyPreflightCheck : public UpgradeSafety,
                                    public testing::WithParamInterface<BadFile> {};

// A file the adapter would reject is asked about before anything is sent:
// No leaves the port closed and sends nothing.
TEST_P(UpgradeSafetyPreflightCheck, AsksBeforeTheFlashIsErased) {
    const BadFile& c = GetParam();
    image = testImage(8 * 16);
    start(c.make(srecordFile(image)));
    click();
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    const auto& box = rig.dialogs.shown[0];
    EXPECT_EQ(box.kind, DialogKind::Question);
    EXPECT_EQ(box.text, formatEntry(english(msg::Preflight), kFile, c.line, c.finding));
    EXPECT_TRUE(rig.events(PortEvent::Open).empty());
    rig.loop.runFor(30000);
    EXPECT_TRUE(rig.events(PortEvent::Tx).empty());
    EXPECT_FALSE(f->upgradeRunning());
    expectEnabled(true);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UpgradeSafetyPreflightCheck,
    testing::Values(
        BadFile{"LfOnlyWrongChecksum",
                [](const std::string& good) { return lfOnly(badChecksum(good)); }, 3,
                "wrong checksum"},
        // One CR in it: its LFs are characters, its one line far too long.
        BadFile{"LfWithOneCr", [](const std::string& good) { return lfOnly(good) + "\r"; }, 1,
                "longer than the adapter's line of 199 characters (do the lines end in CR LF?)"},
        BadFile{"WrongChecksum", badChecksum, 3, "wrong checksum"},
        BadFile{"CutShort", cutShort, 9,
                "no termination record (S7, S8 or S9) at the end: the file may be cut short"},
        BadFile{"NoSRecords", noRecords, 1, "not an S-record (S0 to S9)"}),
    [](const testing::TestParamInfo<BadFile>& p) { return std::string(p.param.name); });

// Yes sends the file all the same: a format the check does not know may be right.
TEST_F(UpgradeSafety, YesSendsAFileTheCheckDoubts) {
    image = testImage(8 * 16);
    std::string file = srecordFile(image);
    file.insert(file.rfind("S9"), "\r\n");  // an empty line is fine
    file += "S5030001FB\r\n";               // but nothing after the end
    start(file);
    rig.dialogs.answers = {true};
    click();
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_NE(rig.dialogs.shown[0].text.find(", line 12: records after the termination record"),
              std::string::npos);
    EXPECT_TRUE(f->upgradeRunning());
    runToEnd();
    EXPECT_EQ(sent("ATUPG\r"), 1);
}

// A good file asks nothing.
TEST_F(UpgradeSafety, AGoodFileAsksNothing) {
    startGood();
    click();
    runToEnd();
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
}

// A device lost in the transfer stops the run at that line: no further
// byte, the gauge where it was, the port closed, the status line and an
// error box saying so.
TEST_F(UpgradeSafety, ADeviceLostInTheTransferStopsTheRunAtOnce) {
    sim::AdapterOptions o;
    o.vanishAfter = 12;
    startGood(40 * 16, o);  // 42 lines
    click();
    runToEnd();
    const std::string text = formatEntry(english(msg::HangUpLine), 12, 42);
    EXPECT_EQ(f->Panel14.Text(), text);
    EXPECT_EQ(f->Progress.Value(), 11);
    EXPECT_FALSE(f->Comm1.isOpen());
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(rig.dialogs.shown[0].text, text);
    // Stopped at once: 4 ms a line after the transfer began at 13400.
    EXPECT_EQ(rig.dialogs.shown[0].at - t0, 13400 + 12 * 4);
    // Nothing logged as sent after the loss; the logs hear of it.
    auto tx = rig.events(PortEvent::Tx);
    EXPECT_EQ(std::count_if(tx.begin(), tx.end(), [](auto& r) { return r.bytes == "\r"; }), 12);
    EXPECT_EQ(rig.events(PortEvent::HangUp).size(), 1u);
    EXPECT_EQ(rig.events(PortEvent::Note).back().bytes, text);
    expectEnabled(true);
    EXPECT_EQ(rig.texts("Panel14").back().text, text);
    EXPECT_EQ(rig.texts("Panel14").back().at - t0, 13400 + 12 * 4);
    // The log hears the port again for the next scan.
    EXPECT_EQ(f->Comm1.OnReceiveDataName(), "Comm1ReceiveData");
}

// Lost at a command after the transfer: told when the port reports it.
TEST_F(UpgradeSafety, ADeviceLostAtACommandStopsTheRun) {
    sim::AdapterOptions o;
    o.vanishOn = "N";  // after ATUPG, Y and the file
    startGood(8 * 16, o);
    click();
    runToEnd();
    EXPECT_EQ(f->Panel14.Text(), formatEntry(english(msg::HangUpStep), "N"));
    EXPECT_FALSE(f->Comm1.isOpen());
    EXPECT_EQ(sent("AT\r"), 0);
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
}

// Outside a run a lost device is the port's failure, as before: no box.
TEST_F(UpgradeSafety, ALostDeviceOutsideARunShowsNothing) {
    sim::AdapterOptions o;
    o.vanishOn = "AT";
    startGood(8 * 16, o);
    f->Comm1.setPort(3);
    ASSERT_TRUE(f->Comm1.CommOpen());
    f->Comm1.CommWrite("AT\r", 3);
    const std::string status = f->Panel14.Text();
    rig.loop.runFor(1000);
    EXPECT_TRUE(f->Comm1.hungUp());
    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_EQ(f->Panel14.Text(), status);
}

// The close box during a run asks; No lets the run go on, Yes may close.
TEST_F(UpgradeSafety, ClosingDuringARunAsksFirst) {
    startGood();
    EXPECT_TRUE(f->FormCloseQuery());  // nothing runs: no question
    EXPECT_TRUE(rig.dialogs.shown.empty());
    click();
    rig.loop.runFor(2000);
    rig.dialogs.answers = {false};
    EXPECT_FALSE(f->FormCloseQuery());
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Question);
    EXPECT_EQ(rig.dialogs.shown[0].text, english(msg::QuitQuestion));
    rig.dialogs.answers = {true};
    EXPECT_TRUE(f->FormCloseQuery());
    runToEnd();
    EXPECT_EQ(f->Panel14.Text(), kThankYou);
    EXPECT_EQ(adapter->flatImage(), image);
}

// A signal inside the transfer: the line in hand is the last, the port is
// closed, the status line keeps the line reached and the log says where.
TEST_F(UpgradeSafety, ASignalInTheTransferStopsAtTheLineInHand) {
    startGood(40 * 16);
    click();
    rig.loop.runFor(13399);
    // The transfer blocks the loop: the signal comes with the 7th line.
    int lines = 0;
    f->Comm1.addObserver([&](PortEvent e, int, std::string_view b) {
        if (e == PortEvent::Tx && b == "\r" && ++lines == 7)
            rig.loop.setStopping(true);
    });
    rig.loop.runFor(10);
    EXPECT_FALSE(f->Comm1.isOpen());
    EXPECT_FALSE(f->upgradeRunning());
    EXPECT_EQ(f->Panel14.Text(), "Loading ...6/42");
    EXPECT_EQ(rig.events(PortEvent::Note).back().bytes,
              "upgrade stopped at line 7/42: the program is ending");
    EXPECT_EQ(lines, 7);
}

}  // namespace
}  // namespace isdnta::test
