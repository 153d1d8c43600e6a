// The settings read-back: the parse of a log of replies, and the walk.
#include <gtest/gtest.h>

#include "support/AnsweringPorts.h"
#include "support/Rig.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

// A log as the adapter leaves it: each query's echo, its reply line, OK.
std::string logOf(const std::vector<std::pair<std::string, std::string>>& replies) {
    std::string log;
    // The pair {"AT&N?", "N=SPEECH"} becomes "AT&N?\r\r\nN=SPEECH\r\n\r\nOK\r\n". An empty reply
    // drops its line together with the line break, so the echo is followed by OK alone.
    for (const auto& [cmd, reply] : replies)
        log += cmd + "\r\r\n" + (reply.empty() ? "" : reply + "\r\n") + "\r\nOK\r\n";
    return log;
}

class SettingsReadParse : public testing::Test {
  protected:
    // The form gets 1000 ms of virtual time first, so its start-up has run before a test sets
    // fields. f points into rig and is valid only as long as rig lives.
    void SetUp() override {
        f = &rig.start({"AUTOOFF"});
        rig.loop.runFor(1000);
    }
    // Feeds the log straight to the parse: no port is opened and no query is sent.
    void parse(const std::string& log) { f->GetSetCMDP(log); }
    Rig rig;
    TForm1* f = nullptr;
};

TEST_F(SettingsReadParse, FullReplyFillsEveryControlAndTheSavedCopy) {
    parse(logOf({{"ATP?", "P= 6:Euro ISDN"},
                 {"ATSPID0?", "SPID0=0123"},
                 {"ATSPID1?", "SPID1="},
                 {"AT&ZI0?", "ZI0=123,SUB=45"},
                 {"AT&ZI1?", "ZI1=,SUB=9"},
                 {"AT&ZO0?", "ZO0=777"},
                 {"AT&ZO1?", "ZO1=888,SUB="},
                 {"ATSTBY?", "STBY=5"},
                 {"ATCODEC?", "CODEC=A_LAW"},
                 {"AT&N?", "N=SPEECH"},
                 {"ATI5", "KLX3308 ISDN TA"}}));
    // The blank in "P= 6" does not stop the number from being read, and the number is itself the
    // list index.
    EXPECT_EQ(f->CountryType.ItemIndex(), 6);
    EXPECT_FALSE(f->Label6.Enabled());
    EXPECT_FALSE(f->Label7.Enabled());
    EXPECT_EQ(f->SPID1.Text(), "0123");
    EXPECT_EQ(f->SPID2.Text(), "");
    // The comma splits one reply over two fields: "ZI0=123,SUB=45" gives MSN1 "123" and SAD1 "45".
    // Either part may be empty, and a missing SUB, as in "ZO0=777", leaves the sub-address empty.
    EXPECT_EQ(f->MSN1.Text(), "123");
    EXPECT_EQ(f->SAD1.Text(), "45");
    EXPECT_EQ(f->MSN2.Text(), "");
    EXPECT_EQ(f->SAD2.Text(), "9");
    EXPECT_EQ(f->MSN3.Text(), "777");
    EXPECT_EQ(f->SAD3.Text(), "");
    EXPECT_EQ(f->MSN4.Text(), "888");
    // The standby list starts at 3, so the index is the value less 3: STBY=5 gives 2.
    EXPECT_EQ(f->DialS.ItemIndex(), 2);
    EXPECT_EQ(f->CodeC.ItemIndex(), 0);
    EXPECT_EQ(f->CallC.ItemIndex(), 0);
    EXPECT_FALSE(f->SetPots.Enabled());
    // The copy holds list indices, not the adapter's values, so standby is saved as 2 and not 5.
    // The number arrays run ZI0, ZI1, ZO0, ZO1, the order of MSN1 to MSN4.
    const auto& saved = f->state.SavedPots;
    EXPECT_EQ(saved.SavedStandby, 2);
    EXPECT_EQ(saved.SavedCodec, 0);
    EXPECT_EQ(saved.SavedCallType, 0);
    EXPECT_EQ(saved.SavedMSN, (std::array<std::string, 4>{"123", "", "777", "888"}));
    EXPECT_EQ(saved.SavedSAD, (std::array<std::string, 4>{"45", "9", "", ""}));
    // The parse also hands Timer1 back to its usual handler, already running.
    EXPECT_EQ(f->Timer1.HandlerName(), "Timer1Timer");
    EXPECT_EQ(f->Timer1.Interval(), 100);
    EXPECT_TRUE(f->Timer1.Enabled());
}

// With no replies at all nothing changes and every setting is marked as not
// read, its hint saying why; the copy is still taken.
TEST_F(SettingsReadParse, NoRepliesLeaveTheFieldsAsTheyWere) {
    // These values differ from what a reply or a reset would give, so an overwrite would show.
    f->CountryType.setItemIndex(12);
    f->SPID1.setText("keep");
    f->MSN1.setText("555");
    f->DialS.setItemIndex(4);
    parse("");
    EXPECT_EQ(f->CountryType.ItemIndex(), 12);
    EXPECT_EQ(f->SPID1.Text(), "keep");
    EXPECT_EQ(f->MSN1.Text(), "555");
    EXPECT_EQ(f->DialS.ItemIndex(), 4);
    EXPECT_EQ(f->CodeC.ItemIndex(), 0);
    EXPECT_EQ(f->CallC.ItemIndex(), 0);
    EXPECT_TRUE(f->SetPots.Enabled());
    for (Control* c : {&f->CountryType, &f->SPID1, &f->SPID2, &f->MSN1, &f->SAD4, &f->DialS,
                       &f->CodeC, &f->CallC}) {
        EXPECT_TRUE(c->Marked()) << c->name();
        EXPECT_EQ(c->Hint(), formatEntry(english(msg::NotRead), english(msg::NoReply).c_str()))
            << c->name();
    }
    // The copy is taken from the controls, so with no reply it holds what the tab showed before
    // the parse.
    EXPECT_EQ(f->state.SavedPots.SavedStandby, 4);
    EXPECT_EQ(f->state.SavedPots.SavedMSN[0], "555");
    EXPECT_EQ(f->Timer1.HandlerName(), "Timer1Timer");
}

// before is never equal to a value the reply could set, so after tells three outcomes apart: the
// new index, -1 for a number outside the list, and before itself when no number was found.
struct NumberCase {
    const char* reply;
    int before;
    int after;
};

TEST_F(SettingsReadParse, SwitchTypeAndStandbyNumbers) {
    // 27 is the last index accepted; 28 and -1 are read as numbers but clear the selection.
    const std::vector<NumberCase> switchTypes = {
        {"P= 6:Euro ISDN", 3, 6}, {"P=12:Japan", 3, 12}, {"P= 27", 3, 27},
        {"P= 28", 3, -1},         {"P=-1", 3, -1},       {"P= x:bad", 3, 3},  // not a number
        {"P 6 no equals", 3, 3}};
    for (const auto& c : switchTypes) {
        // One form serves the whole loop, so the previous case's result must be replaced first.
        f->CountryType.setItemIndex(c.before);
        parse(logOf({{"ATP?", c.reply}}));
        EXPECT_EQ(f->CountryType.ItemIndex(), c.after) << c.reply;
        const bool greyed = c.after == 6 || c.after == 18;
        EXPECT_EQ(f->Label6.Enabled(), !greyed) << c.reply;
    }
    // Indices are again the value less 3: 3 gives 0 and 10 gives 7, while 2 and 12 have no entry
    // and give -1.
    const std::vector<NumberCase> standby = {{"STBY=3", 4, 0},    {"STBY=10", 4, 7},
                                             {"STBY=12", 4, -1},  {"STBY=2", 4, -1},
                                             {"STBY=fast", 4, 4}, {"STBY 5", 4, 4}};
    for (const auto& c : standby) {
        f->DialS.setItemIndex(c.before);
        parse(logOf({{"ATSTBY?", c.reply}}));
        EXPECT_EQ(f->DialS.ItemIndex(), c.after) << c.reply;
    }
}

// A reply line without "=" to one of the first seven queries is passed over.
TEST_F(SettingsReadParse, RepliesWithoutEqualsAreSkippedForTheFirstSeven) {
    f->SPID1.setText("keep");
    f->MSN2.setText("keep");
    parse(logOf({{"ATSPID0?", "SPID0 0123"}, {"AT&ZI1?", "ZI1 123"}}));
    EXPECT_EQ(f->SPID1.Text(), "keep");
    EXPECT_EQ(f->MSN2.Text(), "keep");
}

// The scan finds the adapter on COM3 and reads its settings back.
class SettingsReadBack : public testing::Test {
  protected:
    SettingsReadBack() : ports(loop), dialogs(loop) {
        ports.replies = {{"ATI0", "ISDN TA test 1.0"},
                         {"ATP?", "P= 12:Japan"},
                         {"ATSPID0?", "SPID0=01234567890123"},
                         {"ATSPID1?", "SPID1="},
                         {"AT&ZI0?", "ZI0=1234567,SUB=12"},
                         {"AT&ZI1?", "ZI1=7654321"},
                         {"AT&ZO0?", "ZO0=,SUB=3"},
                         {"AT&ZO1?", "ZO1=99,SUB="},
                         {"ATSTBY?", "STBY=8"},
                         {"ATCODEC?", "CODEC=U_LAW"},
                         {"AT&N?", "N=SPEECH"},
                         {"ATI5", "KL3208 ISDN TA"}};
    }
    // queries is declared after form and would be destroyed before it. Resetting the form here
    // lets an event raised by its teardown still reach a live vector through the observer.
    ~SettingsReadBack() override { form.reset(); }
    void run() {
        form = std::make_unique<TForm1>(loop, ports, dialogs, system, std::vector<std::string>{});
        // Attached before FormCreate, so nothing the scan sends goes unrecorded.
        form->Comm1.addObserver([this](PortEvent e, int, std::string_view b) {
            if (e == PortEvent::Tx && b.find('?') != std::string_view::npos)
                queries.push_back(loop.now());
            // ATI5 is the one query without a question mark and needs its own test. The walk sends
            // it twice, which with the ten others makes twelve entries.
            if (e == PortEvent::Tx && b == "ATI5\r")
                queries.push_back(loop.now());
            // Each close overwrites the last, so after run() this is the time of the final one.
            if (e == PortEvent::Close)
                closedAt = loop.now();
        });
        form->FormCreate();
        loop.runFor(30000);
    }
    VirtualLoop loop;
    AnsweringPorts ports;
    FakeDialogs dialogs;
    FakeSystem system;
    std::unique_ptr<TForm1> form;
    std::vector<Millis> queries;
    Millis closedAt = -1;
};

// Each "OK" moves the walk on 2 ms later, and replies split into small
// deliveries still reach the tab whole.
TEST_F(SettingsReadBack, PacedByTheRepliesAndSplitRepliesParseWhole) {
    // Three bytes at a time cuts replies, and the OK lines too, across deliveries.
    ports.chunk = 3;
    run();
    TForm1& f = *form;
    // An assertion that stops the test, because front() and back() need a vector that is not
    // empty.
    ASSERT_EQ(queries.size(), 12u);
    // Twelve queries have eleven gaps. At the walk's own interval they would take 11000 ms, so a
    // total under 1000 shows that the replies set the pace.
    EXPECT_LT(queries.back() - queries.front(), 1000);
    EXPECT_EQ(f.CountryType.ItemIndex(), 12);
    EXPECT_TRUE(f.Label6.Enabled());
    EXPECT_EQ(f.SPID1.Text(), "01234567890123");
    EXPECT_EQ(f.MSN1.Text(), "1234567");
    EXPECT_EQ(f.SAD1.Text(), "12");
    EXPECT_EQ(f.MSN2.Text(), "7654321");
    EXPECT_EQ(f.MSN3.Text(), "");
    EXPECT_EQ(f.SAD3.Text(), "3");
    EXPECT_EQ(f.DialS.Text(), "8");
    EXPECT_EQ(f.CodeC.ItemIndex(), 1);
    EXPECT_EQ(f.CallC.ItemIndex(), 0);
    EXPECT_TRUE(f.SetPots.Enabled());
    EXPECT_EQ(f.state.SavedPots.SavedMSN[0], "1234567");
    // The scan then closes the port and ends.
    EXPECT_GT(closedAt, queries.back());
    EXPECT_EQ(f.Panel14.Text(), english(msg::Ready));
    EXPECT_TRUE(dialogs.shown.empty());
}

// Without "OK" each line waits out the walk's 1000 ms.
TEST_F(SettingsReadBack, PacedByTheIntervalWhenNoOkComes) {
    ports.noOk = true;
    run();
    ASSERT_EQ(queries.size(), 12u);
    for (std::size_t i = 1; i < queries.size(); ++i)
        EXPECT_EQ(queries[i] - queries[i - 1], 1000) << i;
    EXPECT_EQ(form->CountryType.ItemIndex(), 12);  // the replies still count
    // After the last query the port closes 100 ms later, not after another full interval.
    EXPECT_EQ(closedAt, queries.back() + 100);
}

TEST(SettingsReadWalk, ATickOutsideTheReadBackEndsTheWalk) {
    Rig rig;
    rig.ports.add(1);
    TForm1& f = rig.start({"AUTOOFF"});
    rig.loop.runFor(1000);
    f.Comm1.setPort(1);
    // The port must really be open here, or the later check that the walk closed it would prove
    // nothing.
    ASSERT_TRUE(f.Comm1.CommOpen());
    f.state.RunMode = RunMode::Upgrade;  // an upgrade click that found no file
    // Shown beforehand so that the walk's hiding of it can be seen.
    f.Button4.setVisible(true);
    f.GetSetCMD();
    // The tick ends the walk before any query goes out, then closes the port and restores the
    // timer as the parse does.
    EXPECT_TRUE(rig.events(PortEvent::Tx).empty());
    EXPECT_FALSE(f.Comm1.isOpen());
    EXPECT_FALSE(f.Button4.Visible());
    EXPECT_EQ(f.Timer1.HandlerName(), "Timer1Timer");
    EXPECT_EQ(f.Timer1.Interval(), 100);
    EXPECT_TRUE(f.Timer1.Enabled());
}

}  // namespace
}  // namespace isdnta::test
