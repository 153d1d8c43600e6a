// The Upgrade button, the file choice and the firmware transfer, in virtual time.
#include <gtest/gtest.h>

#include "support/Rig.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

using sim::AdapterOptions;

const char* const kFile = "/fw/new.abs";
const std::string kFileNotFound = english(msg::FileNotFound);
const std::string kModemError = english(msg::ModemError);

// Shared fixture: start() must come first, because f is null until then and openSilentPort() works
// through it. The event lists come from the rig's records, so a test sees the order of things as
// well as the final state.
class Upgrade : public testing::Test {
  protected:
    TForm1& start(std::vector<std::string> args = {"AUTOOFF"}) {
        f = &rig.start(std::move(args));
        rig.loop.runFor(1000);  // the scan that AUTOOFF leaves ends at once
        f->ComPort.setText("COM3");
        // Drops the text changes made while starting up and setting the port, so statusTexts()
        // returns just what the test itself causes.
        rig.changes.clear();
        return *f;
    }
    // Port 3 open on a device that takes everything and never answers.
    void openSilentPort() {
        AdapterOptions o;
        o.mode = AdapterOptions::Mode::Silent;
        rig.ports.add(3, o);
        f->Comm1.setPort(3);
        // A failed ASSERT returns from this helper alone; the calling test would carry on with the
        // port closed.
        ASSERT_TRUE(f->Comm1.CommOpen());
    }
    // One entry per write, in order. A firmware line and its CR are separate writes, so "S0" and
    // "\r" come back as two entries.
    std::vector<std::string> sent() const {
        std::vector<std::string> out;
        for (const auto& r : rig.events(PortEvent::Tx))
            out.push_back(r.bytes);
        return out;
    }
    std::vector<std::string> statusTexts() const {
        std::vector<std::string> out;
        for (const auto& r : rig.texts("Panel14"))
            out.push_back(r.text);
        return out;
    }
    bool anyTimerRunning() const {
        return f->Timer1.Enabled() || f->Timer2.Enabled() || f->Timer3.Enabled();
    }
    Rig rig;
    TForm1* f = nullptr;
};

TEST_F(Upgrade, MissingFileStartsNothing) {
    for (const char* path : {"", "/fw/missing.abs"}) {
        start();
        f->Edit1.setText(path);
        // The old text shows that even a refused click clears the terminal.
        f->Memo1.setText("old log");
        const auto handler = f->Timer1.HandlerName();
        f->UPGRADE.userClick();
        EXPECT_EQ(f->Panel14.Text(), kFileNotFound) << path;
        EXPECT_EQ(f->Memo1.Text(), "");
        EXPECT_EQ(f->Timer1.HandlerName(), handler);
        EXPECT_FALSE(f->Timer1.Enabled());
        // Far longer than the 500 ms before a run's first command, so an open that was merely
        // delayed would show up too.
        rig.loop.runFor(20000);
        EXPECT_TRUE(rig.events(PortEvent::Open).empty());
    }
}

// COM10 must not flash the device on COM1; and the refusal leaves the form
// as it was: a click on COM PORT then finds the adapter.
TEST_F(Upgrade, PortTextThatNamesNoPortStartsNothing) {
    for (const char* text : {"COM10", "COMX", "", "COM9"}) {
        Rig local;
        local.system.put(kFile, "S9030000FC\r\n");
        local.ports.add(1);
        TForm1& g = local.start({"AUTOOFF"});
        local.loop.runFor(1000);
        local.dialogs.shown.clear();
        g.Edit1.setText(kFile);
        g.ComPort.setText(text);
        g.UPGRADE.userClick();
        ASSERT_EQ(local.dialogs.shown.size(), 1u) << text;
        EXPECT_EQ(local.dialogs.shown[0].kind, DialogKind::Warning);
        EXPECT_EQ(local.dialogs.shown[0].text, kModemError);
        EXPECT_FALSE(g.Timer1.Enabled());
        local.loop.runFor(20000);
        EXPECT_TRUE(local.events(PortEvent::Open).empty()) << text;
        ASSERT_NE(g.Panel7.Text(), sim::AdapterOptions{}.versionLine);  // not found before
        g.Label1.userClick();
        local.loop.runFor(20000);
        EXPECT_EQ(g.Panel7.Text(), sim::AdapterOptions{}.versionLine) << text;
        for (const PortRecord& r : local.events(PortEvent::Tx))
            EXPECT_NE(r.bytes, "ATUPG\r") << text;
    }
}

// The Upgrade button runs ListBox3's script whatever the start-up type
// (TYPE=1's ListBox1 begins with ATGBOOT5): after the settings read, ATUPG
// goes out on the chosen port 500 ms after the steps start. The steps that
// follow are UpgradeRunTest's.
TEST_F(Upgrade, ClickSetsUpTheRunAndOpensThePort) {
    rig.system.put(kFile, "S9030000FC\r\n");
    rig.ports.add(3);
    start({"AUTOOFF", "TYPE=1"});
    EXPECT_EQ(f->state.RunMode, RunMode::Boot);
    f->Edit1.setText(kFile);
    f->state.CmdText = "ATUPG\r";  // left by an earlier run
    f->UPGRADE.userClick();
    // The settings are read first; the steps count from their own start.
    const Millis click = rig.runUntilUpgradeSteps();
    // Not the command of this run: no step has gone out yet.
    EXPECT_EQ(f->state.CmdText, "");
    rig.forgetBefore(click);
    rig.loop.runFor(500);
    auto tx = rig.events(PortEvent::Tx);
    ASSERT_EQ(tx.size(), 1u);
    EXPECT_EQ(tx[0].port, 3);
    EXPECT_EQ(tx[0].bytes, "ATUPG\r");
    EXPECT_EQ(tx[0].at - click, 500);
    EXPECT_EQ(f->ListBox3.ItemIndex(), 0);
}

TEST_F(Upgrade, FileDialogsAskAsDesignedAndFillTheirField) {
    start();
    struct Case {
        // A reference, so the checks read the form's own field after the dialog has filled it.
        Control& field;
        std::function<void()> open;
        int filterIndex;
        const char* title;
    };
    for (const Case& c : {Case{f->Edit1, [&] { f->Edit1.userDblClick(); }, 3, "Upgrade File"},
                          Case{f->Edit1, [&] { f->SpeedButton2.userClick(); }, 3, "Upgrade File"},
                          Case{f->Edit2, [&] { f->Edit2.userDblClick(); }, 2, "Init File"}}) {
        const std::string before = c.field.Text();
        // An empty answer stands for Cancel, which must leave the field alone; the second open
        // then answers with a path.
        rig.dialogs.answer.reset();  // Cancel
        c.open();
        EXPECT_EQ(c.field.Text(), before);
        rig.dialogs.answer = "/fw/chosen.abs";
        c.open();
        EXPECT_EQ(c.field.Text(), "/fw/chosen.abs");
        // The latest request, from the open that was answered.
        const OpenFileRequest& req = rig.dialogs.requests.back();
        EXPECT_EQ(req.title, c.title);
        EXPECT_EQ(req.filterIndex, c.filterIndex);
        EXPECT_EQ(req.fileName, "*.abs");
        EXPECT_EQ(
            req.filter,
            "Upgrage File|*.abs|All file|*.*| | |S-record File|*.s19;*.s28;*.s37;*.srec;*.mot");
        EXPECT_EQ(req.defaultExt, "hex");
        // Edit1 appears in two cases. Left at the chosen path, it would let the second pass even
        // if its button filled in nothing.
        c.field.setText(before);
    }
}

struct TransferCase {
    const char* name;
    bool withCr;  // Send2File
    // Passed through to the transfer: 1 goes with the upgrade texts, 2 with the init texts.
    int kind;
    std::vector<std::string> sent;
    std::vector<std::string> texts;
    Millis took;
};

class UpgradeTransfer : public Upgrade, public testing::WithParamInterface<TransferCase> {};

TEST_P(UpgradeTransfer, SendsLinesWithGaugeAndStatus) {
    const auto& c = GetParam();
    rig.system.put(kFile, "S0\r\nS1\r\n\r\n");
    start();
    openSilentPort();
    const Millis t0 = rig.loop.now();
    const auto result = c.withCr ? f->Send2File(kFile, c.kind) : f->SendFile(kFile, c.kind);
    EXPECT_EQ(result, TForm1::Transfer::Sent);
    EXPECT_EQ(sent(), c.sent);
    EXPECT_EQ(statusTexts(), c.texts);
    EXPECT_EQ(f->Progress.Max(), 2);
    EXPECT_EQ(f->Progress.Value(), 2);
    EXPECT_EQ(rig.loop.now() - t0, c.took);
    EXPECT_EQ(f->Comm1.OnReceiveDataName(), c.withCr ? "Comm1ReceiveClear" : "Comm1ReceiveData");
    if (c.withCr) {
        // One line every 4 ms, each pause before its line.
        auto tx = rig.events(PortEvent::Tx);
        EXPECT_EQ(tx[0].at - t0, 4);
        EXPECT_EQ(tx[2].at - t0, 8);
        EXPECT_EQ(tx[4].at - t0, 12);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, UpgradeTransfer,
    testing::Values(TransferCase{"Send2FileUpgrade",
                                 true,
                                 1,
                                 {"S0", "\r", "S1", "\r", "\r"},  // the empty line is a lone CR
                                 {english(msg::UpgradeLoading), "Loading ...1/3", "Loading ...2/3",
                                  "Loading ...3/3", english(msg::UpgradeSent)},
                                 3 * 4 + 3000},
                    TransferCase{"SendFileInit",
                                 false,
                                 2,
                                 {"S0", "S1"},  // no line ends, nothing for the empty line
                                 {english(msg::InitLoading), "Loading ...1/3", "Loading ...2/3",
                                  "Loading ...3/3", english(msg::InitSent)},
                                 0}),
    [](const testing::TestParamInfo<TransferCase>& p) { return std::string(p.param.name); });

TEST_F(Upgrade, LongLineGoesOutWholeAndUnchanged) {
    // 70002 characters, more than a 16-bit length can hold. The writes are joined before
    // comparing, so it does not matter how many pieces the line goes out in.
    const std::string line = "S3" + std::string(70000, 'A');
    rig.system.put(kFile, line + "\r\n");
    start();
    openSilentPort();
    EXPECT_EQ(f->Send2File(kFile, 1), TForm1::Transfer::Sent);
    std::string all;
    for (const auto& b : sent())
        all += b;
    EXPECT_EQ(all, line + "\r");
}

struct UnsendableFile {
    const char* name;
    std::function<void(FakeSystem&)> make;
};

// Used by two tests: one meets these files at the click, the other in the middle of a run.
const UnsendableFile kUnsendableFiles[] = {
    {"empty", [](FakeSystem& s) { s.put(kFile, ""); }},
    {"only Ctrl-Z", [](FakeSystem& s) { s.put(kFile, "\x1A"); }},
    {"unreadable",
     [](FakeSystem& s) {
         // The content would be sendable, so the refusal can come from the read failure alone.
         s.put(kFile, "S0\r\n");
         s.unreadable.insert(kFile);
     }},
};

// A file with nothing to send is refused at the click, before ATUPG would
// have the adapter erase its flash for it.
TEST_F(Upgrade, FileWithNothingToSendStartsNothing) {
    for (const UnsendableFile& c : kUnsendableFiles) {
        Rig local;
        c.make(local.system);
        local.ports.add(3);
        TForm1& g = local.start({"AUTOOFF"});
        local.loop.runFor(1000);
        local.dialogs.shown.clear();
        g.Edit1.setText(kFile);
        g.ComPort.setText("COM3");
        g.UPGRADE.userClick();
        EXPECT_EQ(g.Panel14.Text(), kFileNotFound) << c.name;
        EXPECT_FALSE(g.Timer1.Enabled()) << c.name;
        local.loop.runFor(20000);
        EXPECT_TRUE(local.events(PortEvent::Open).empty()) << c.name;
        // The status line alone reports a bad file; a bad port text brings up a warning box
        // instead.
        EXPECT_TRUE(local.dialogs.shown.empty()) << c.name;
    }
}

// A file emptied after the click: the send line of ListBox4 comes first, so
// the run reaches it at once.
TEST_F(Upgrade, UnsendableFileStopsTheRunCleanly) {
    for (const UnsendableFile& c : kUnsendableFiles) {
        Rig local;
        c.make(local.system);
        local.ports.add(3);
        // TYPE=4 selects the direct upgrade, whose script begins with the send line, so one
        // SendCMD() call reaches the file.
        TForm1& g = local.start({"AUTOOFF", "TYPE=4"});
        ASSERT_EQ(g.state.RunMode, RunMode::DirectUpgrade);
        g.Edit1.setText(kFile);
        // The click would refuse this file, so the test opens the port by hand and calls the
        // timer's handler directly.
        g.Comm1.setPort(3);
        ASSERT_TRUE(g.Comm1.CommOpen());
        g.SendCMD();
        EXPECT_EQ(g.Panel14.Text(), kFileNotFound) << c.name;
        EXPECT_FALSE(g.Comm1.isOpen()) << c.name;
        // Send2File can leave Comm1ReceiveClear installed; a stopped run must end with the normal
        // receiver back, the port closed and the timers off.
        EXPECT_EQ(g.Comm1.OnReceiveDataName(), "Comm1ReceiveData");
        EXPECT_FALSE(g.Timer1.Enabled() || g.Timer2.Enabled() || g.Timer3.Enabled());
        EXPECT_TRUE(local.events(PortEvent::Tx).empty());
        EXPECT_TRUE(local.dialogs.shown.empty());
    }
}

}  // namespace
}  // namespace isdnta::test
