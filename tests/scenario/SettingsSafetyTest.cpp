// The settings against a hostile adapter and a careless hand, in virtual
// time: what the adapter holds changes only where the user changed a field,
// and a refusal is told.
#include <gtest/gtest.h>

#include <algorithm>

#include "sim/SettingsFile.h"
#include "support/AnsweringPorts.h"
#include "support/Rig.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

const std::map<std::string, std::string> kReplies = {
    {"ATP?", "P=12:Japan"},       {"ATSPID0?", "SPID0=0123"},  {"ATSPID1?", "SPID1=4567"},
    {"AT&ZI0?", "ZI0=111,SUB=1"}, {"AT&ZI1?", "ZI1=222,SUB="}, {"AT&ZO0?", "ZO0=333,SUB=3"},
    {"AT&ZO1?", "ZO1=444,SUB=4"}, {"ATSTBY?", "STBY=7"},       {"ATCODEC?", "CODEC=U_LAW"},
    {"AT&N?", "N=SPEECH"},        {"ATI5", "KL3208 ISDN TA"}};

const std::vector<std::string> kQueries = {"ATP?",     "ATSPID0?", "ATSPID1?", "AT&ZI0?",
                                           "AT&ZI1?",  "AT&ZO0?",  "AT&ZO1?",  "ATSTBY?",
                                           "ATCODEC?", "AT&N?",    "ATI5",     "ATI5"};

// The read-back's log as a well-behaved adapter leaves it, less the queries
// left out of `answered`.
std::string logWithout(const std::string& missing) {
    std::string log;
    for (const std::string& q : kQueries) {
        log += q + "\r";
        if (q != missing)
            log += "\r\n" + kReplies.at(q) + "\r\n\r\nOK\r\n";
    }
    return log;
}

class SettingsSafety : public testing::Test {
  protected:
    SettingsSafety() : ports(loop), dialogs(loop) {
        form = std::make_unique<TForm1>(loop, ports, dialogs, system,
                                        std::vector<std::string>{"AUTOOFF"});
        form->FormCreate();
        loop.runFor(1000);
        dialogs.shown.clear();
        f = form.get();
        f->ComPort.setText("COM3");
        ports.replies = kReplies;
    }
    ~SettingsSafety() override { form.reset(); }
    // The parse at the end of a scan's read-back, and the scan's end.
    void readBack(const std::string& log) {
        f->state.RunMode = RunMode::SettingsRead;
        f->state.StepCounter = 8;
        f->state.AdapterFound = 1;
        f->GetSetCMDP(log);
        loop.runFor(1000);
    }
    std::vector<std::string> written() const {
        std::vector<std::string> out;
        for (const std::string& line : ports.received)
            if (line.find('?') == std::string::npos && line != "ATI5")
                out.push_back(line);
        return out;
    }
    VirtualLoop loop;
    AnsweringPorts ports;
    FakeDialogs dialogs;
    FakeSystem system;
    std::unique_ptr<TForm1> form;
    TForm1* f = nullptr;
};

const std::vector<std::string> kWriteBack = {
    "ATP=12",      "ATSPID0=0123", "ATSPID1=4567", "ATSTBY=7", "ATCODEC=1", "AT&ZI0=111*1",
    "AT&ZI1=222*", "AT&ZO0=333*3", "AT&ZO1=444*4", "AT&N0",    "AT&N0",     "AT&W0&W1"};

// A setting whose reply did not come is marked and left out of the write;
// typed into, it is the user's and goes out as typed.
TEST_F(SettingsSafety, ASettingNotReadIsLeftOutUnlessTheUserChangesIt) {
    readBack(logWithout("ATSPID0?"));
    EXPECT_TRUE(f->SPID1.Marked());
    EXPECT_EQ(f->SPID1.Hint(), formatEntry(english(msg::NotRead), english(msg::NoReply).c_str()));
    for (Control* c : {&f->CountryType, &f->SPID2, &f->MSN1, &f->SAD1, &f->DialS, &f->CodeC})
        EXPECT_FALSE(c->Marked()) << c->name();
    f->SPID2.userEdit("999");  // only SPID2 edited
    f->Button3.userClick();
    loop.runFor(20000);
    std::vector<std::string> expected = kWriteBack;
    expected.erase(expected.begin() + 1);  // no ATSPID0=
    expected[1] = "ATSPID1=999";
    EXPECT_EQ(written(), expected);
    for (const auto& d : dialogs.shown)
        ADD_FAILURE() << d.text;

    ports.received.clear();
    f->SPID1.userEdit("55");
    f->Button3.userClick();
    loop.runFor(20000);
    expected.insert(expected.begin() + 1, "ATSPID0=55");
    EXPECT_EQ(written(), expected);
}

// What the read-back could not use, and why, as the field's hint says.
TEST_F(SettingsSafety, RepliesThatDoNotFitTheirFieldAreNotRead) {
    struct Case {
        const char* query;
        const char* reply;
        Control* field;
        const char* why;  // empty: read
    };
    const Case cases[] = {
        {"ATP?", "P=99:Unknown", &f->CountryType,
         "its reply \"P=99:Unknown\" does not fit this field"},
        {"ATP?", "P=x", &f->CountryType, "its reply \"P=x\" does not fit this field"},
        {"ATSPID0?", "SPID0=1;&F", &f->SPID1, "its reply \"SPID0=1;&F\" does not fit this field"},
        {"ATSPID1?", "SPID1=12 34", &f->SPID2, "its reply \"SPID1=12 34\" does not fit this field"},
        {"AT&ZI0?", "ZI0=12*34,SUB=5", &f->MSN1,
         "its reply \"ZI0=12*34,SUB=5\" does not fit this field"},
        {"AT&ZO1?", "ZO1 444", &f->SAD4, "its reply \"ZO1 444\" does not fit this field"},
        {"ATSTBY?", "STBY=5;&F", &f->DialS, "its reply \"STBY=5;&F\" does not fit this field"},
        {"ATSTBY?", "STBY=99", &f->DialS, ""},
        {"ATCODEC?", "ERROR", &f->CodeC, "the adapter answered ERROR"},
        {"ATSPID1?", "", &f->SPID2, "the adapter answered OK without a value"}};
    for (const Case& c : cases) {
        std::string log;
        for (const std::string& q : kQueries) {
            log += q + "\r";
            const std::string reply = q == c.query ? c.reply : kReplies.at(q);
            log += "\r\n" + reply + "\r\n" + (reply == "ERROR" ? "" : "\r\nOK\r\n");
        }
        readBack(log);
        EXPECT_EQ(f->SPID1.Marked() + f->SPID2.Marked() + f->CountryType.Marked() +
                      f->MSN1.Marked() + f->SAD4.Marked() + f->DialS.Marked() + f->CodeC.Marked(),
                  *c.why ? 1 : 0)
            << c.reply;
        EXPECT_EQ(c.field->Marked(), *c.why != '\0') << c.reply;
        if (*c.why) {
            EXPECT_EQ(c.field->Hint(), formatEntry(english(msg::NotRead), c.why)) << c.reply;
        }
    }
}

// A reply longer than the receive buffer is not read, and the parse leaves
// the buffer whole.
TEST_F(SettingsSafety, AHugeReplyIsNotRead) {
    const std::string huge = "SPID0=" + std::string(60000, '7');
    std::string log;
    for (const std::string& q : kQueries)
        log += q + "\r\r\n" + (q == "ATSPID0?" ? huge : kReplies.at(q)) + "\r\n\r\nOK\r\n";
    readBack(log);
    EXPECT_TRUE(f->SPID1.Marked());
    EXPECT_EQ(
        f->SPID1.Hint(),
        formatEntry(english(msg::NotRead),
                    formatEntry(english(msg::ReplyUnusable), huge.substr(0, 40).c_str()).c_str()));
    EXPECT_EQ(f->SPID2.Text(), "4567");
}

// A dial standby outside the list is shown as the adapter gave it and goes
// back unchanged; the switch type the list cannot show is not sent at all.
TEST_F(SettingsSafety, ValuesOutsideTheListsGoBackAsTheAdapterHasThem) {
    ports.replies["ATP?"] = "P=99:Unknown";
    ports.replies["ATSTBY?"] = "STBY=99";
    std::string log;
    for (const std::string& q : kQueries)
        log += q + "\r\r\n" + ports.replies.at(q) + "\r\n\r\nOK\r\n";
    readBack(log);
    EXPECT_EQ(f->DialS.Text(), "99");
    EXPECT_EQ(f->CountryType.ItemIndex(), -1);
    f->Button3.userClick();
    loop.runFor(20000);
    std::vector<std::string> expected(kWriteBack.begin() + 1, kWriteBack.end());
    expected[2] = "ATSTBY=99";
    EXPECT_EQ(written(), expected);
    EXPECT_TRUE(dialogs.shown.empty());
}

// Every line answered ERROR is named with the value sent; the write goes on,
// and the settings are read back so the tab shows what the adapter holds.
TEST_F(SettingsSafety, RefusedLinesAreToldAndTheSettingsReadBack) {
    struct Case {
        std::set<std::string> refuse;
        std::string text;
    };
    const std::string readingBack = "\r" + english(msg::ReadingBack);
    const Case cases[] = {
        {{"ATSPID0", "AT&ZI1"},
         english(msg::RefusedHead) + "\rSPID1: \"77\"\rPOTS2 MSN + SAD: \"222*\"" + readingBack},
        {{"AT&N0", "ATCODEC"},
         english(msg::RefusedHead) + "\rCodec: \"u-Law\"\rCall Type: \"Speech\"" + readingBack},
        {{"AT&W0&W1"}, english(msg::NotStored) + readingBack}};
    for (const Case& c : cases) {
        readBack(logWithout(""));
        ports.received.clear();
        dialogs.shown.clear();
        ports.refuse = c.refuse;
        f->SPID1.userEdit("77");
        f->Button3.userClick();
        loop.runFor(40000);
        ASSERT_EQ(dialogs.shown.size(), 1u);
        EXPECT_EQ(dialogs.shown[0].kind, DialogKind::Warning);
        EXPECT_EQ(dialogs.shown[0].text, c.text);
        // All twelve lines went out, then the twelve queries of the read-back.
        ASSERT_EQ(ports.received.size(), 24u);
        EXPECT_EQ(ports.received.back(), "ATI5");
        EXPECT_EQ(ports.received[11], "AT&W0&W1");
        // The tab shows the adapter's SPID, not the refused one.
        EXPECT_EQ(f->SPID1.Text(), "0123");
        EXPECT_FALSE(f->Comm1.isOpen());
        EXPECT_EQ(f->Timer1.HandlerName(), "Timer1Timer");
        EXPECT_TRUE(f->Button3.Enabled());
        ports.refuse.clear();
    }
}

// Against the emulated adapter, as a tester would try it: the scan reads
// the settings back, the user changes one MSN and presses OK. Whatever the
// adapter does, every other stored setting stays byte for byte as it was,
// and every field not marked shows what the adapter really holds.
struct Knobs {
    const char* name;
    std::function<void(sim::AdapterOptions&)> set;
    std::vector<std::string> marked;  // fields marked as not read
    bool stored;                      // the changed MSN is stored
    std::string box;                  // the one box's beginning; empty: none
};

void PrintTo(const Knobs& c, std::ostream* os) {
    *os << c.name;
}

class SettingsSafetyKnobRoundTrip : public testing::TestWithParam<Knobs> {};

sim::AdapterSettings distinctSettings() {
    sim::AdapterSettings s;
    s.switchType = 12;
    s.spid = {"0123", "4567"};
    s.incoming = {{{"111", "1"}, {"222", ""}}};
    s.outgoing = {{{"333", "3"}, {"444", "4"}}};
    s.standby = 7;
    s.uLaw = true;
    s.audio31k = true;
    return s;
}

// The names of the marked controls, and any unmarked one that does not show
// the adapter's value.
std::vector<std::string> markedOrWrong(TForm1& f, const sim::AdapterSettings& s) {
    std::vector<std::string> out;
    auto check = [&](Control& c, bool shows) {
        if (c.Marked())
            out.push_back(c.name());
        else if (!shows)
            out.push_back(c.name() + " WRONG: " + c.Text());
    };
    check(f.CountryType, f.CountryType.ItemIndex() == s.switchType);
    check(f.SPID1, f.SPID1.Text() == s.spid[0]);
    check(f.SPID2, f.SPID2.Text() == s.spid[1]);
    Control* msn[] = {&f.MSN1, &f.MSN2, &f.MSN3, &f.MSN4};
    Control* sad[] = {&f.SAD1, &f.SAD2, &f.SAD3, &f.SAD4};
    const sim::AdapterSettings::Number numbers[] = {s.incoming[0], s.incoming[1], s.outgoing[0],
                                                    s.outgoing[1]};
    for (int i = 0; i < 4; ++i) {
        check(*msn[i], msn[i]->Text() == numbers[i].msn);
        check(*sad[i], sad[i]->Text() == numbers[i].sub);
    }
    check(f.DialS, f.DialS.Text() == std::to_string(s.standby));
    check(f.CodeC, f.CodeC.ItemIndex() == (s.uLaw ? 1 : 0));
    check(f.CallC, f.CallC.ItemIndex() == (s.audio31k ? 1 : 0));
    return out;
}

TEST_P(SettingsSafetyKnobRoundTrip, ChangesOnlyWhatTheUserChanged) {
    const Knobs& k = GetParam();
    Rig rig;
    sim::AdapterOptions opts;
    opts.settings = distinctSettings();
    if (k.set)
        k.set(opts);
    auto& adapter = rig.ports.add(2, opts);
    const sim::AdapterSettings before = adapter.stored();
    TForm1& f = rig.start();
    rig.loop.runFor(30000);
    ASSERT_EQ(f.ComPort.Text(), "COM2");
    ASSERT_TRUE(rig.dialogs.shown.empty());
    EXPECT_EQ(markedOrWrong(f, before), k.marked);

    f.SetPots.userClick();
    f.MSN2.userEdit("555");
    f.Button2.userClick();
    rig.loop.runFor(60000);

    sim::AdapterSettings expected = before;
    if (k.stored)
        expected.incoming[1].msn = "555";
    EXPECT_EQ(sim::formatSettingsFile(adapter.stored()), sim::formatSettingsFile(expected));
    if (k.box.empty()) {
        EXPECT_TRUE(rig.dialogs.shown.empty()) << rig.dialogs.shown.front().text;
    } else {
        ASSERT_EQ(rig.dialogs.shown.size(), 1u);
        EXPECT_EQ(rig.dialogs.shown[0].text.substr(0, k.box.size()), k.box);
    }
    EXPECT_FALSE(f.Comm1.isOpen());
    EXPECT_FALSE(f.Timer1.Enabled());
}

const std::vector<std::string> kEveryField = {"CountryType", "SPID1", "SPID2", "MSN1", "SAD1",
                                              "MSN2",        "SAD2",  "MSN3",  "SAD3", "MSN4",
                                              "SAD4",        "DialS", "CodeC", "CallC"};
const std::string kRefused = english(msg::RefusedHead);

INSTANTIATE_TEST_SUITE_P(
    Adapter, SettingsSafetyKnobRoundTrip,
    testing::Values(
        Knobs{"WellBehaved", nullptr, {}, true, ""},
        // Every answer after the next command's echo: nothing can be told.
        // Nothing read, so MSN2's sub-address is not known: the change alone
        // is not sent.
        Knobs{"LateReplies", [](auto& o) { o.late = 1200; }, kEveryField, false,
              "POTS2 MSN + SAD: the SAD was not read"},
        Knobs{"RepeatedReplies", [](auto& o) { o.repeat = 100; }, {}, true, ""},
        Knobs{"NoReplyToOneQuery",
              [](auto& o) { o.noReply.insert("ATSPID0?"); },
              {"SPID1"},
              true,
              ""},
        Knobs{"ErrorToOneQuery",
              [](auto& o) { o.errorFor.insert("AT&ZO0?"); },
              {"MSN3", "SAD3"},
              true,
              ""},
        Knobs{"SwitchTypeOutOfRange",
              [](auto& o) { o.answer["ATP?"] = "P=99:Unknown"; },
              {"CountryType"},
              true,
              ""},
        Knobs{"StandbyOutOfTheList", [](auto& o) { o.settings.standby = 99; }, {}, true, ""},
        Knobs{"ErrorToTheChangedLine",
              [](auto& o) { o.errorFor.insert("AT&ZI1="); },
              {},
              false,
              kRefused + "\rPOTS2 MSN + SAD: \"555*\""},
        Knobs{"ErrorToAnotherLine",
              [](auto& o) { o.errorFor.insert("ATSPID1="); },
              {},
              true,
              kRefused + "\rSPID2: \"4567\""},
        Knobs{"ErrorToTheStore",
              [](auto& o) { o.errorFor.insert("AT&W"); },
              {},
              false,
              "The adapter refused to store the settings"},
        Knobs{"RepeatedRepliesAndAnError",
              [](auto& o) {
                  o.repeat = 100;
                  o.errorFor.insert("AT&ZI1=");
              },
              {},
              false,
              kRefused}),
    [](const testing::TestParamInfo<Knobs>& i) { return std::string(i.param.name); });

// An MSN and its sub-address go out in one command. Where the read-back
// could not read them, a change to one alone would send the other as the tab
// shows it and wipe the adapter's: the write is refused, naming the part not
// read, and nothing is sent. Typed into, a part is the user's, even where
// its text stayed as it was.
TEST(SettingsSafetyUnreadPart, AChangeIsNotSentWithAPartNobodyRead) {
    const std::string head = "POTS1 MSN + SAD: the ";
    const std::string tail = english(msg::PartNotRead).substr(std::string("%s: the %s").size());
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> typed;  // control, text
        std::optional<sim::AdapterSettings::Number> stored;      // none: as before
        std::string box;                                         // empty: none
    };
    const Case cases[] = {
        {"the MSN alone", {{"MSN1", "5550101"}}, std::nullopt, head + "SAD" + tail},
        {"the SAD alone", {{"SAD1", "46"}}, std::nullopt, head + "MSN" + tail},
        {"both",
         {{"MSN1", "5550101"}, {"SAD1", "45"}},
         sim::AdapterSettings::Number{"5550101", "45"},
         ""},
        {"the SAD typed as it stood",
         {{"MSN1", "5550101"}, {"SAD1", "46"}, {"SAD1", ""}},
         sim::AdapterSettings::Number{"5550101", ""},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        sim::AdapterOptions opts;
        opts.settings = distinctSettings();
        opts.settings.incoming[0] = {"111", "45"};
        opts.noReply.insert("AT&ZI0?");
        auto& adapter = rig.ports.add(2, opts);
        const sim::AdapterSettings before = adapter.stored();
        TForm1& f = rig.start();
        rig.loop.runFor(30000);
        ASSERT_EQ(f.ComPort.Text(), "COM2");
        ASSERT_TRUE(f.MSN1.Marked() && f.SAD1.Marked());
        const std::size_t heard = adapter.commands().size();

        f.SetPots.userClick();
        for (const auto& [name, text] : c.typed)
            f.controls.get(name).userEdit(text);
        f.Button2.userClick();
        rig.loop.runFor(60000);

        sim::AdapterSettings expected = before;
        if (c.stored)
            expected.incoming[0] = *c.stored;
        EXPECT_EQ(sim::formatSettingsFile(adapter.stored()), sim::formatSettingsFile(expected));
        if (c.box.empty()) {
            EXPECT_TRUE(rig.dialogs.shown.empty()) << rig.dialogs.shown.front().text;
        } else {
            ASSERT_EQ(rig.dialogs.shown.size(), 1u);
            EXPECT_EQ(rig.dialogs.shown[0].text, c.box);
            EXPECT_EQ(adapter.commands().size(), heard) << "sent: " << adapter.commands().back();
        }
        EXPECT_FALSE(f.Comm1.isOpen());
    }
}

}  // namespace
}  // namespace isdnta::test
