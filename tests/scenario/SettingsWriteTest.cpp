// The settings write from the OK buttons, and the POTS panel, in virtual time.
#include <gtest/gtest.h>

#include "support/AnsweringPorts.h"
#include "support/Rig.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

class SettingsWrite : public testing::Test {
  protected:
    SettingsWrite() : ports(loop), dialogs(loop) {
        form = std::make_unique<TForm1>(loop, ports, dialogs, system,
                                        std::vector<std::string>{"AUTOOFF"});
        form->Comm1.addObserver([this](PortEvent e, int, std::string_view) {
            if (e == PortEvent::Close)
                closedAt = loop.now();
        });
        form->FormCreate();
        loop.runFor(1000);
        dialogs.shown.clear();
        f = form.get();
        f->ComPort.setText("COM3");
    }
    ~SettingsWrite() override { form.reset(); }
    void fill() {
        f->CountryType.userSelect(12);
        f->SPID1.userEdit("0123");
        f->SPID2.userEdit("");
        f->DialS.userEdit("9");  // typed in, not picked from the list
        f->CodeC.userSelect(1);
        f->CallC.userSelect(1);
        f->MSN1.userEdit("111");
        f->SAD1.userEdit("1");
        f->MSN2.userEdit("");
        f->SAD2.userEdit("");
        f->MSN3.userEdit("333");
        f->SAD3.userEdit("");
        f->MSN4.userEdit("");
        f->SAD4.userEdit("44");
    }
    VirtualLoop loop;
    AnsweringPorts ports;
    FakeDialogs dialogs;
    FakeSystem system;
    std::unique_ptr<TForm1> form;
    TForm1* f = nullptr;
    Millis closedAt = -1;
};

TEST_F(SettingsWrite, BothOkButtonsSendTheTwelveCommandsAndStoreThem) {
    for (Control* button : {&f->Button2, &f->Button3}) {
        ports.received.clear();
        fill();
        f->SetPots.userClick();
        button->userClick();
        EXPECT_EQ(f->state.RunMode, RunMode::SettingsWrite);
        EXPECT_FALSE(f->PotsSet.Visible());
        EXPECT_TRUE(f->Button4.Visible());
        EXPECT_EQ(f->Timer1.HandlerName(), "GetSetCMD");
        loop.runFor(20000);
        const std::vector<std::string> expected = {
            "ATP=12",   "ATSPID0=0123", "ATSPID1=",   "ATSTBY=9", "ATCODEC=1", "AT&ZI0=111*1",
            "AT&ZI1=*", "AT&ZO0=333*",  "AT&ZO1=*44", "AT&N1",    "AT&N1",     "AT&W0&W1"};
        EXPECT_EQ(ports.received, expected);
        EXPECT_FALSE(f->Comm1.isOpen());
        EXPECT_FALSE(f->Button4.Visible());
        EXPECT_TRUE(dialogs.shown.empty());
        EXPECT_FALSE(f->Timer1.Enabled());  // Timer1Timer's tick in SettingsWrite stops it
        EXPECT_EQ(f->Timer1.HandlerName(), "Timer1Timer");
    }
}

// While the write holds the port, its buttons and Upgrade do nothing; a
// second OK does not start the twelve commands again.
TEST_F(SettingsWrite, ASecondOkDuringTheWriteChangesNothing) {
    f->Button3.userClick();
    for (Control* c : {&f->Button2, &f->Button3, &f->UPGRADE})
        EXPECT_FALSE(c->Enabled()) << c->name();
    // Some commands out, most to come.
    ASSERT_TRUE(loop.runUntil([&] { return ports.received.size() >= 3; }));
    ASSERT_LT(ports.received.size(), 12u);
    f->Button2Click();
    f->Button3.userClick();
    f->UPGRADEClick();
    loop.runFor(20000);
    EXPECT_EQ(ports.received.size(), 12u);
    for (Control* c : {&f->Button2, &f->Button3, &f->UPGRADE})
        EXPECT_TRUE(c->Enabled()) << c->name();
}

// Unplugged in the middle of the write: stopped at once at that command,
// nothing more sent, the port closed, the status line and a box say so.
TEST_F(SettingsWrite, AnUnpluggedAdapterStopsTheWriteAtOnce) {
    ports.goneFrom = "ATSTBY=";
    ports.hangsUp = true;
    f->Button3.userClick();
    loop.runFor(20000);
    EXPECT_EQ(ports.received.size(), 4u);
    EXPECT_EQ(ports.received.back(), "ATSTBY=3");
    EXPECT_FALSE(f->Comm1.isOpen());
    const std::string text = formatEntry(english(msg::HangUpStep), "ATSTBY=");
    EXPECT_EQ(f->Panel14.Text(), text);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, text);
    EXPECT_EQ(f->Timer1.HandlerName(), "Timer1Timer");
    EXPECT_TRUE(f->Button3.Enabled());
}

// Closing drops what has not left, so the store command must have gone out
// before the port closes, however slow the line.
TEST_F(SettingsWrite, StoreCommandIsOnTheWireBeforeThePortCloses) {
    ports.msPerByte = 1;
    f->Button3.userClick();
    loop.runFor(30000);
    ASSERT_EQ(ports.received.size(), 12u);
    EXPECT_EQ(ports.unsentAtClose, 0);
}

// The acknowledgement is the matcher's: an "OK" split across deliveries
// still counts.
TEST_F(SettingsWrite, SplitOkStillAcknowledgesTheSwitchType) {
    ports.chunk = 1;
    f->Button3.userClick();
    loop.runFor(30000);
    EXPECT_EQ(ports.received.size(), 12u);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Unselected lists send -1 for the switch type, 0 for the codec, AT&N0.
TEST_F(SettingsWrite, NothingSelectedSendsTheDefaults) {
    f->CountryType.setItemIndex(-1);
    f->CodeC.setItemIndex(-1);
    f->CallC.setItemIndex(-1);
    f->Button3.userClick();
    loop.runFor(20000);
    ASSERT_EQ(ports.received.size(), 12u);
    EXPECT_EQ(ports.received[0], "ATP=-1");
    EXPECT_EQ(ports.received[4], "ATCODEC=0");
    EXPECT_EQ(ports.received[9], "AT&N0");
}

// The switch type rejected: nothing more is sent; the port is closed and the
// wait sign hidden before the box appears.
TEST_F(SettingsWrite, UnacknowledgedSwitchTypeEndsTheWrite) {
    ports.refuse.insert("ATP");
    bool openWhileShown = true, signWhileShown = true;
    dialogs.onShow = [&] {
        openWhileShown = f->Comm1.isOpen();
        signWhileShown = f->Button4.Visible();
    };
    f->Button3.userClick();
    loop.runFor(20000);
    EXPECT_EQ(ports.received, std::vector<std::string>{"ATP=-1"});
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, english(msg::ModemError));
    EXPECT_FALSE(openWhileShown);
    EXPECT_FALSE(signWhileShown);
    EXPECT_EQ(f->Timer1.HandlerName(), "Timer1Timer");
}

// A device gone in the middle of the write: the store is not sent, the port
// is closed and the box says the write failed, as for an unacknowledged
// switch type.
TEST_F(SettingsWrite, DeviceGoneInTheMiddleStoresNothingAndSaysSo) {
    ports.goneFrom = "ATSTBY=";
    f->Button3.userClick();
    loop.runFor(20000);
    ASSERT_FALSE(ports.received.empty());
    EXPECT_EQ(ports.received.back(), "AT&N0");
    EXPECT_EQ(std::count(ports.received.begin(), ports.received.end(), "AT&W0&W1"), 0);
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Error);
    EXPECT_EQ(dialogs.shown[0].text, english(msg::ModemError));
    EXPECT_FALSE(f->Comm1.isOpen());
    EXPECT_FALSE(f->Button4.Visible());
    EXPECT_EQ(f->Timer1.HandlerName(), "Timer1Timer");
}

TEST_F(SettingsWrite, BusyPortWarnsAndLeavesThePanelOpen) {
    ports.busy = true;
    f->SetPots.userClick();
    f->MSN1.userEdit("999");
    const RunMode runMode = f->state.RunMode;
    f->Button2.userClick();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Warning);
    EXPECT_EQ(dialogs.shown[0].text, english(msg::ModemError));
    EXPECT_TRUE(f->PotsSet.Visible());
    EXPECT_EQ(f->MSN1.Text(), "999");
    EXPECT_EQ(f->state.RunMode, runMode);
    EXPECT_FALSE(f->Button4.Visible());
}

// A value its field does not take (too long for its command, or anything
// but digits, that could end the command or chain another) refuses the whole
// write before the port is opened.
TEST_F(SettingsWrite, ValuesTheirFieldsDoNotTakeRefuseTheWrite) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::string message;  // empty: accepted
    };
    const std::string s71(71, '9'), s72(72, '9');
    // The field as the warning names it, and what it takes.
    const auto digits = [](const char* field) {
        return formatEntry(english(msg::FieldAccepts), field,
                           formatEntry(english(msg::AcceptsDigits), 71).c_str());
    };
    const std::string spid1 = digits("SPID1");
    const std::string standby =
        formatEntry(english(msg::FieldAccepts), "Dial Standby",
                    formatEntry(english(msg::AcceptsSeconds), 3, 10).c_str());
    const std::vector<Case> cases = {
        {"SPID of 71", [&] { f->SPID1.userEdit(s71); }, ""},
        {"SPID of 72", [&] { f->SPID1.userEdit(s72); }, spid1},
        {"SPID chaining a reset", [&] { f->SPID1.userEdit("123;AT&F"); }, spid1},
        {"SPID chaining a store", [&] { f->SPID1.userEdit("1&F&W"); }, spid1},
        {"SPID escape", [&] { f->SPID1.userEdit("+++"); }, spid1},
        {"SPID in UTF-8", [&] { f->SPID1.userEdit("12\xc3\xa9"); }, spid1},
        {"SPID with a blank", [&] { f->SPID1.userEdit("12 34"); }, spid1},
        {"standby of 73 digits", [&] { f->DialS.userEdit(std::string(73, '1')); }, standby},
        {"standby chaining a reset", [&] { f->DialS.userEdit("5;&F"); }, standby},
        {"standby above the list", [&] { f->DialS.userEdit("11"); }, standby},
        {"standby below the list", [&] { f->DialS.userEdit("2"); }, standby},
        {"standby negative", [&] { f->DialS.userEdit("-5"); }, standby},
        {"standby empty", [&] { f->DialS.userEdit(""); }, standby},
        {"standby typed in the list", [&] { f->DialS.userEdit("10"); }, ""},
        {"MSN and SAD of 71",
         [&] { f->MSN1.userEdit(s71.substr(0, 40)), f->SAD1.userEdit(s71.substr(40)); }, ""},
        {"MSN and SAD of 72",
         [&] { f->MSN2.userEdit(s72.substr(0, 40)), f->SAD2.userEdit(s72.substr(40)); },
         digits("POTS2 MSN + SAD")},
        {"sub-address separator in an MSN", [&] { f->MSN1.userEdit("12*34"); },
         digits("POTS1 MSN + SAD")},
        {"CR in a calling MSN", [&] { f->MSN3.userEdit("12\rATZ"); },
         digits("POTS1 Calling party MSN + SAD")},
        {"letters in a calling SAD", [&] { f->SAD4.userEdit("4a"); },
         digits("POTS2 Calling party MSN + SAD")},
        {"LF in SPID2", [&] { f->SPID2.userEdit("1\n2"); }, digits("SPID2")}};
    for (const auto& c : cases) {
        ports.received.clear();
        dialogs.shown.clear();
        f->SetPots.userClick();
        c.set();
        f->Button2.userClick();
        loop.runFor(20000);
        if (c.message.empty()) {
            EXPECT_TRUE(dialogs.shown.empty()) << c.name;
            EXPECT_EQ(ports.received.size(), 12u) << c.name;
        } else {
            ASSERT_EQ(dialogs.shown.size(), 1u) << c.name;
            EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Warning);
            EXPECT_EQ(dialogs.shown[0].text, c.message) << c.name;
            EXPECT_TRUE(ports.received.empty()) << c.name;
            EXPECT_TRUE(f->PotsSet.Visible()) << c.name;
        }
        // Back to values that fit.
        for (Control* e : {&f->SPID1, &f->SPID2, &f->MSN1, &f->SAD1, &f->MSN2, &f->SAD2, &f->MSN3,
                           &f->SAD3, &f->SAD4})
            e->userEdit("");
        f->DialS.userSelect(0);
    }
}

TEST_F(SettingsWrite, PanelCancelBeforeAnyReadBackClearsThePanel) {
    fill();
    f->SetPots.userClick();
    ASSERT_TRUE(f->PotsSet.Visible());
    f->Button1.userClick();
    EXPECT_FALSE(f->PotsSet.Visible());
    EXPECT_EQ(f->CodeC.ItemIndex(), 0);
    EXPECT_EQ(f->CallC.ItemIndex(), 0);
    EXPECT_EQ(f->DialS.ItemIndex(), 0);
    EXPECT_EQ(f->DialS.Text(), "3");
    for (Control* e :
         {&f->MSN1, &f->MSN2, &f->MSN3, &f->MSN4, &f->SAD1, &f->SAD2, &f->SAD3, &f->SAD4})
        EXPECT_EQ(e->Text(), "") << e->name();
    // The switch type and SPIDs stay as the user left them.
    EXPECT_EQ(f->CountryType.ItemIndex(), 12);
    EXPECT_EQ(f->SPID1.Text(), "0123");
}

// Cancel brings back the read-back's values, not those of a later write.
TEST_F(SettingsWrite, PanelCancelAfterAWriteRestoresTheReadBack) {
    f->GetSetCMDP("AT&ZI0?\r\r\nZI0=123,SUB=45\r\n\r\nOK\r\nATSTBY?\r\r\nSTBY=7\r\n");
    loop.runFor(1000);
    fill();
    f->Button2.userClick();
    loop.runFor(20000);
    f->SetPots.userClick();
    f->MSN1.userEdit("edited");
    f->Button1.userClick();
    EXPECT_EQ(f->MSN1.Text(), "123");
    EXPECT_EQ(f->SAD1.Text(), "45");
    EXPECT_EQ(f->DialS.Text(), "7");
    EXPECT_EQ(f->CodeC.ItemIndex(), 0);  // no codec reply: as it was, marked
    EXPECT_TRUE(f->CodeC.Marked());
}

TEST_F(SettingsWrite, EuropeanSwitchTypesGreyTheSpidLabels) {
    for (int i = 0; i < 28; ++i) {
        f->CountryType.userSelect(i);
        const bool greyed = i == 6 || i == 18;
        EXPECT_EQ(f->Label6.Enabled(), !greyed) << i;
        EXPECT_EQ(f->Label7.Enabled(), !greyed) << i;
        EXPECT_TRUE(f->SPID1.Enabled());
    }
}

// Against the emulated adapter: the scan reads its settings back, the user
// changes some, OK writes them all and the adapter stores them.
TEST(SettingsWriteRoundTrip, ReadEditWriteAndStore) {
    Rig rig;
    auto& adapter = rig.ports.add(2);
    TForm1& f = rig.start();
    rig.loop.runFor(20000);
    ASSERT_EQ(f.ComPort.Text(), "COM2");
    EXPECT_EQ(f.CountryType.ItemIndex(), adapter.stored().switchType);
    EXPECT_FALSE(f.Label6.Enabled());  // Euro ISDN needs no SPIDs
    EXPECT_EQ(f.MSN1.Text(), adapter.stored().incoming[0].msn);
    EXPECT_EQ(f.DialS.Text(), "5");

    f.CountryType.userSelect(12);
    f.SPID1.userEdit("0123456789");
    f.SetPots.userClick();
    f.DialS.userSelect(5);  // 8 s
    f.CodeC.userSelect(1);
    f.MSN2.userEdit("555");
    f.SAD2.userEdit("7");
    f.Button2.userClick();
    rig.loop.runFor(20000);

    EXPECT_TRUE(rig.dialogs.shown.empty());
    EXPECT_FALSE(f.Comm1.isOpen());
    const auto& stored = adapter.stored();
    EXPECT_EQ(stored.switchType, 12);
    EXPECT_EQ(stored.spid[0], "0123456789");
    EXPECT_EQ(stored.standby, 8);
    EXPECT_TRUE(stored.uLaw);
    EXPECT_EQ(stored.incoming[1].msn, "555");
    EXPECT_EQ(stored.incoming[1].sub, "7");
    EXPECT_EQ(stored, adapter.pending());
}

// The status line says a write went through only when the adapter stored
// it: the store answered OK, nothing refused.
TEST(SettingsWriteStored, SaidOnlyWhenTheAdapterStoredTheWrite) {
    struct Case {
        const char* name;
        std::function<void(sim::AdapterOptions&)> knob;
        bool stored;
    };
    const Case cases[] = {
        {"stored", [](sim::AdapterOptions&) {}, true},
        {"the store refused", [](sim::AdapterOptions& o) { o.errorFor.insert("AT&W"); }, false},
        {"a line refused", [](sim::AdapterOptions& o) { o.errorFor.insert("ATSTBY="); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        sim::AdapterOptions opts;
        c.knob(opts);
        auto& adapter = rig.ports.add(2, opts);
        TForm1& f = rig.start();
        rig.loop.runFor(30000);
        ASSERT_EQ(f.ComPort.Text(), "COM2");
        f.SetPots.userClick();
        f.MSN2.userEdit("555");
        f.Button2.userClick();
        rig.loop.runFor(60000);
        EXPECT_EQ(adapter.storeCount(), c.name == std::string("the store refused") ? 0 : 1);
        EXPECT_EQ(f.Panel14.Text() == english(msg::SettingsStored), c.stored) << f.Panel14.Text();
    }
}

}  // namespace
}  // namespace isdnta::test
