// A settings write from the tab, confirmed where the user is: the tab's own
// line (Label23) says whether the adapter stored it and, read back at once,
// holds it as written; the line under the upgrade's buttons (Label22) and
// the restore button go when what they tell of is gone. In virtual time.
#include <gtest/gtest.h>

#include <functional>

#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

using sim::AdapterOptions;
using State = TForm1::WriteCheck::State;

std::string entry(LangSet set, int e) {
    return messageSet(set).entries[static_cast<std::size_t>(e)];
}

// The adapter on COM2, found and read by the start-up scan; the window
// confirms its writes.
struct Confirming {
    explicit Confirming(AdapterOptions o = {}) : adapter(rig.ports.add(2, std::move(o))) {
        f = &rig.start();
        f->setConfirmWrites(true);
        rig.loop.runFor(20000);
        rig.dialogs.shown.clear();
    }
    // OK on the POTS panel after a change there, until the write and its
    // read-back are over.
    void writeMsn2(const std::string& msn = "555") {
        f->SetPots.userClick();
        f->MSN2.userEdit(msn);
        f->SAD2.userEdit("7");
        f->DialS.userSelect(5);  // 8 s
        f->Button2.userClick();
        rig.loop.runUntil([&] { return !f->settingsWalkRunning(); }, 60000);
        rig.loop.runFor(1000);
    }
    std::vector<std::string> sentAfter(Millis t) const {
        std::vector<std::string> out;
        for (const auto& r : rig.events(PortEvent::Tx))
            if (r.at >= t)
                out.push_back(r.bytes.substr(0, r.bytes.find('\r')));
        return out;
    }
    Rig rig;
    sim::Adapter& adapter;
    TForm1* f = nullptr;
};

struct CheckCase {
    const char* name;
    std::function<void(AdapterOptions&)> knob;
    State state;
    std::string line;  // Label23 after the write
    std::string hint;  // a line its hint holds as well; empty: the line alone
};

TEST(SettingsConfirmWriteCheck, TheTabSaysWhatTheAdapterStoredAndHolds) {
    const CheckCase cases[] = {
        {"as written", [](AdapterOptions&) {}, State::AsWritten, english(msg::WriteAsWritten), ""},
        {"read back otherwise", [](AdapterOptions& o) { o.answer["ATSTBY?"] = "STBY=4"; },
         State::NotAsWritten, formatEntry(english(msg::WriteNotAsWritten), "Dial Standby"),
         "Dial Standby: 8 -> 4"},
        {"two read back otherwise",
         [](AdapterOptions& o) {
             o.answer["ATSTBY?"] = "STBY=4";
             o.answer["AT&ZI1?"] = "ZI1=556,SUB=7";
         },
         State::NotAsWritten,
         formatEntry(english(msg::WriteNotAsWritten), "Dial Standby, POTS2 MSN + SAD"),
         "POTS2 MSN + SAD: 555*7 -> 556*7"},
        {"a line refused", [](AdapterOptions& o) { o.errorFor.insert("ATSTBY="); }, State::Refused,
         formatEntry(english(msg::WriteRefusedSome), "Dial Standby"), ""},
        {"the store refused", [](AdapterOptions& o) { o.errorFor.insert("AT&W"); },
         State::StoreRefused, english(msg::WriteStoreRefused), ""},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterOptions o;
        c.knob(o);
        Confirming w(o);
        TForm1& f = *w.f;
        ASSERT_EQ(f.ComPort.Text(), "COM2");
        const Millis clicked = w.rig.loop.now();
        w.writeMsn2();
        EXPECT_EQ(f.writeCheck().state, c.state);
        EXPECT_EQ(f.Label23.Text(), c.line);
        EXPECT_TRUE(f.Label23.Visible());
        if (!c.hint.empty()) {
            EXPECT_NE(f.Label23.Hint().find("\r" + c.hint), std::string::npos) << f.Label23.Hint();
        }
        // The write's twelve lines, then the read's twelve queries.
        const auto sent = w.sentAfter(clicked);
        ASSERT_EQ(sent.size(), 24u);
        EXPECT_EQ(sent[11], "AT&W0&W1");
        EXPECT_EQ(sent[12], "ATP?");
        EXPECT_EQ(sent[23], "ATI5");
        EXPECT_FALSE(f.Comm1.isOpen());
        EXPECT_EQ(f.Timer1.HandlerName(), "Timer1Timer");
        // The tab shows what the adapter holds, not what was sent.
        if (c.state == State::NotAsWritten) {
            EXPECT_EQ(f.DialS.Text(), "4");
        }
        if (c.state == State::AsWritten) {
            EXPECT_EQ(f.Panel14.Text(), english(msg::SettingsStored));
            EXPECT_EQ(w.adapter.stored().incoming[1].msn, "555");
        }
    }
}

// A write that stops before its store says so on the tab, why included,
// and that nothing was stored.
TEST(SettingsConfirmWriteCheck, AWriteStoppedBeforeTheStoreSaysNothingWasStored) {
    struct Case {
        const char* name;
        std::function<void(AdapterOptions&)> knob;
        std::function<void(TForm1&)> before;
        std::string line;
    };
    const std::string nothing = english(msg::WriteNothingStored);
    const Case cases[] = {
        {"no port", [](AdapterOptions&) {}, [](TForm1& f) { f.ComPort.userEdit("COM5"); },
         formatEntry(nothing, english(msg::WriteNoPort).c_str())},
        {"switch type unanswered",
         [](AdapterOptions& o) { o.switchWrite = AdapterOptions::SwitchWrite::Silent; },
         [](TForm1&) {},
         formatEntry(nothing, formatEntry(english(msg::WriteUnanswered), "ATP=6").c_str())},
        {"switch type refused",
         [](AdapterOptions& o) { o.switchWrite = AdapterOptions::SwitchWrite::Error; },
         [](TForm1&) {},
         formatEntry(nothing, formatEntry(english(msg::WriteErrorAt), "ATP=6").c_str())},
        {"a value its field does not take", [](AdapterOptions&) {},
         [](TForm1& f) { f.SPID1.userEdit("12;AT&F"); },
         formatEntry(nothing, formatEntry(english(msg::FieldAccepts), "SPID1",
                                          formatEntry(english(msg::AcceptsDigits), 71).c_str())
                                  .c_str())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AdapterOptions o;
        c.knob(o);
        Confirming w(o);
        TForm1& f = *w.f;
        c.before(f);
        f.Button3.userClick();
        w.rig.loop.runFor(30000);
        EXPECT_EQ(f.writeCheck().state, State::NothingStored);
        EXPECT_EQ(f.Label23.Text(), c.line);
        EXPECT_EQ(w.adapter.storeCount(), 0);
        EXPECT_EQ(w.rig.dialogs.shown.size(), 1u);
    }
}

// Lost in the middle of the write: the tab says so as the status line does.
TEST(SettingsConfirmWriteCheck, ADeviceLostInTheWriteIsSaidOnTheTab) {
    AdapterOptions o;
    o.vanishOn = "ATSTBY=";
    Confirming w(o);
    w.f->Button3.userClick();
    w.rig.loop.runFor(30000);
    const std::string lost = formatEntry(english(msg::HangUpStep), "ATSTBY=");
    EXPECT_EQ(w.f->Label23.Text(), formatEntry(english(msg::WriteNothingStored), lost.c_str()));
}

// Each set says it in its own words, and a line already shown follows a
// switch of the language.
TEST(SettingsConfirmWriteCheck, SaidInEveryLanguageSet) {
    const std::pair<int, LangSet> sets[] = {
        {0, LangSet::English},           {1, LangSet::Spanish},   {2, LangSet::ChineseTraditional},
        {3, LangSet::ChineseSimplified}, {4, LangSet::Norwegian}, {5, LangSet::Dutch}};
    for (const auto& [index, set] : sets) {
        SCOPED_TRACE(index);
        AdapterOptions o;
        o.answer["ATSTBY?"] = "STBY=4";
        o.answer["AT&ZI1?"] = "ZI1=556,SUB=7";
        Confirming w(o);
        TForm1& f = *w.f;
        f.Language.userSelect(index);
        w.writeMsn2();
        const std::string head = entry(set, msg::WriteNotAsWritten);
        const std::string text = f.Label23.Text();
        EXPECT_EQ(text.substr(0, head.find("%s")), head.substr(0, head.find("%s")));
        EXPECT_NE(text.find(f.Label8.Text().substr(0, 4)), std::string::npos) << text;
        EXPECT_NE(text.find(entry(set, msg::ListSeparator)), std::string::npos) << text;
        // Read back as written after all, and the line in each set in turn.
        Confirming plain;
        plain.f->Language.userSelect(index);
        plain.writeMsn2();
        EXPECT_EQ(plain.f->Label23.Text(), entry(set, msg::WriteAsWritten));
        for (const auto& [other, otherSet] : sets) {
            plain.f->Language.userSelect(other);
            EXPECT_EQ(plain.f->Label23.Text(), entry(otherSet, msg::WriteAsWritten)) << other;
        }
    }
}

// The read walks that close the port themselves (after a write, around an
// upgrade) close it only once their last ATI5 is out and answered.
TEST(SettingsConfirmWriteCheck, NoCommandGoesOutAsThePortCloses) {
    Confirming w;
    w.writeMsn2();
    const auto closes = w.rig.events(PortEvent::Close);
    ASSERT_FALSE(closes.empty());
    for (const auto& close : closes) {
        for (const auto& tx : w.rig.events(PortEvent::Tx))
            EXPECT_NE(tx.at, close.at) << tx.bytes;
    }
    // The read-back's last ATI5 has its answer before the close.
    const auto tx = w.rig.events(PortEvent::Tx);
    const auto rx = w.rig.events(PortEvent::Rx);
    ASSERT_FALSE(tx.empty());
    EXPECT_EQ(tx.back().bytes, "ATI5\r");
    EXPECT_TRUE(std::any_of(rx.begin(), rx.end(), [&](const PortRecord& r) {
        return r.at > tx.back().at && r.at <= closes.back().at &&
               r.bytes.find("OK") != std::string::npos;
    }));
}

// --- The lines under the upgrade's buttons -----------------------------------

const char* const kFile = "/fw/new.abs";

class SettingsConfirmStaleLines : public ScratchDirTest {
  protected:
    SettingsConfirmStaleLines() : ScratchDirTest("stale") {}
    TForm1& start(const char* knobs) {
        AdapterOptions o;
        std::string why;
        EXPECT_TRUE(sim::parseAdapterOptions(knobs, o, &why)) << why;
        o.settings.standby = 9;
        o.settings.switchType = 2;
        rig.system.put(kFile, srecordFile(testImage(8 * 16)));
        adapter = &rig.ports.add(3, std::move(o));
        f = &rig.start({"AUTOOFF"});
        f->setConfirmWrites(true);
        f->setSettingsBackupFolder(dir_ + "/settings");
        rig.loop.runFor(1000);
        f->Edit1.setText(kFile);
        f->ComPort.setText("COM3");
        f->UPGRADE.userClick();
        rig.loop.runUntil([&] { return !f->upgradeRunning(); }, 600000);
        rig.dialogs.shown.clear();
        return *f;
    }
    void settle() {
        rig.loop.runUntil([&] { return !f->settingsWalkRunning(); }, 60000);
        rig.loop.runFor(1000);
    }
    Rig rig;
    sim::Adapter* adapter = nullptr;
    TForm1* f = nullptr;
};

// A restore read back as written ends the line of the changes and its
// button: the line says how the restore went instead.
TEST_F(SettingsConfirmStaleLines, ARestoreReadBackAsWrittenEndsTheChangesLine) {
    start("losesettings=standby");
    ASSERT_EQ(f->Label22.Text(), formatEntry(english(msg::SettingsChanged), 1));
    ASSERT_TRUE(f->Button6.Visible());
    f->Button6.userClick();
    settle();
    EXPECT_EQ(adapter->stored().standby, 9);
    EXPECT_EQ(f->Label22.Text(), english(msg::WriteAsWritten));
    EXPECT_FALSE(f->Button6.Visible());
    EXPECT_EQ(f->Label23.Text(), english(msg::WriteAsWritten));
    // A language switch keeps it so.
    f->Language.userSelect(5);
    EXPECT_EQ(f->Label22.Text(), entry(LangSet::Dutch, msg::WriteAsWritten));
    EXPECT_FALSE(f->Button6.Visible());
}

// A restore the adapter did not store keeps the button for another try.
TEST_F(SettingsConfirmStaleLines, ARestoreNotStoredKeepsTheButton) {
    start("losesettings=standby,errorfor=AT&W");
    ASSERT_TRUE(f->Button6.Visible());
    f->Button6.userClick();
    settle();
    EXPECT_EQ(f->Label22.Text(), english(msg::WriteStoreRefused));
    EXPECT_TRUE(f->Button6.Visible());
    EXPECT_TRUE(f->Button6.Enabled());
}

// A fresh scan: the adapter found may be another, its settings too. So
// for the line of settings kept, and for the changes' line and its button.
class SettingsConfirmStaleAtScan : public SettingsConfirmStaleLines,
                                   public testing::WithParamInterface<const char*> {};

TEST_P(SettingsConfirmStaleAtScan, AFreshScanEndsEveryLine) {
    start(GetParam());
    ASSERT_FALSE(f->Label22.Text().empty());
    f->Label1.userClick();
    EXPECT_EQ(f->Label22.Text(), "");
    EXPECT_EQ(f->Label22.Hint(), "");
    EXPECT_FALSE(f->Button6.Visible());
    rig.loop.runFor(20000);
    EXPECT_EQ(f->Label22.Text(), "");
    EXPECT_FALSE(f->Button6.Visible());
    // The tab's line of a write goes with a scan too.
    f->ComPort.setText("COM3");
    f->CountryType.userSelect(12);
    f->Button3.userClick();
    settle();
    ASSERT_EQ(f->Label23.Text(), english(msg::WriteAsWritten));
    f->SpeedButton1.userClick();
    EXPECT_EQ(f->Label23.Text(), "");
    EXPECT_EQ(f->Label23.Hint(), "");
}

INSTANTIATE_TEST_SUITE_P(KeptOrChanged, SettingsConfirmStaleAtScan,
                         testing::Values("", "losesettings=standby"));

// A write of the user's own, stored, makes the upgrade's line stale: the
// adapter holds neither what the upgrade left nor what was saved before.
TEST_F(SettingsConfirmStaleLines, AStoredWriteFromTheTabEndsTheUpgradesLine) {
    start("losesettings=standby");
    ASSERT_TRUE(f->Button6.Visible());
    f->CountryType.userSelect(12);
    f->Button3.userClick();
    settle();
    EXPECT_EQ(f->Label23.Text(), english(msg::WriteAsWritten));
    EXPECT_EQ(f->Label22.Text(), "");
    EXPECT_FALSE(f->Button6.Visible());
}

// A new upgrade run: the tab's line of the last write goes with it.
TEST_F(SettingsConfirmStaleLines, AnUpgradeEndsTheTabsLine) {
    start("");
    f->CountryType.userSelect(12);
    f->Button3.userClick();
    settle();
    ASSERT_EQ(f->Label23.Text(), english(msg::WriteAsWritten));
    f->UPGRADE.userClick();
    EXPECT_EQ(f->Label23.Text(), "");
}

// --- The session log's notes ---------------------------------------------------

// Notes told after the run's port closed name that port, not none.
TEST_F(SettingsConfirmStaleLines, NotesNameTheRunsPort) {
    std::vector<std::pair<int, std::string>> notes;
    start("");
    for (const auto& r : rig.portLog)
        if (r.event == PortEvent::Note)
            notes.emplace_back(r.port, r.bytes);
    ASSERT_FALSE(notes.empty());
    for (const auto& [port, text] : notes)
        EXPECT_EQ(port, 3) << text;
    EXPECT_EQ(notes.back().second, "settings kept across the upgrade");
    // A refused file is told for the port chosen too.
    rig.system.put("/fw/empty.abs", "");
    f->Edit1.setText("/fw/empty.abs");
    f->ComPort.setText("COM2");
    f->UPGRADE.userClick();
    ASSERT_EQ(rig.portLog.back().event, PortEvent::Note);
    EXPECT_EQ(rig.portLog.back().port, 2);
}

}  // namespace
}  // namespace isdnta::test
