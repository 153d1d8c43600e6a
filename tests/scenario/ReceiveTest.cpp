// The receive handlers: storing, logging and watching for the awaited text.
#include <gtest/gtest.h>

#include "support/Rig.h"

namespace isdnta::test {
namespace {

class Receive : public testing::Test {
  protected:
    void SetUp() override { f = &rig.start({"AUTOOFF"}); }
    // Calls the handler directly, with no port involved, so a test decides exactly where a
    // delivery is split. The length is passed along, so zero bytes inside s get through.
    void data(const std::string& s) {
        f->Comm1ReceiveData(reinterpret_cast<const std::uint8_t*>(s.data()),
                            static_cast<std::uint16_t>(s.size()));
    }
    // The handler of the sending phase: it stores from RxPos onwards, where the one above starts
    // at index 0 each time.
    void clear(const std::string& s) {
        f->Comm1ReceiveClear(reinterpret_cast<const std::uint8_t*>(s.data()),
                             static_cast<std::uint16_t>(s.size()));
    }
    Rig rig;
    TForm1* f = nullptr;
};

TEST_F(Receive, AwaitedTextMeetsAndCutsTimer1) {
    f->WaitString("OK");
    data("\r\nOK\r\n");
    EXPECT_EQ(f->state.ExpectMet, 1);
    // Meeting the text shortens the wait to 2, so the next step comes almost at once.
    // EmptyAwaitedTextIsNeverMet shows the 100 that stays otherwise.
    EXPECT_EQ(f->Timer1.Interval(), 2);
}

TEST_F(Receive, AwaitedTextSplitAcrossDeliveriesIsMet) {
    f->WaitString("OK");
    data("\r\nO");
    EXPECT_EQ(f->state.ExpectMet, 0);
    data("K\r\n");
    EXPECT_EQ(f->state.ExpectMet, 1);
    // Each delivery is still stored from index 0 of RxText.
    EXPECT_EQ(f->RxView().substr(0, 3), "K\r\n");
}

// The second O breaks the match begun by the first but has to count as a new beginning, or the K
// after it would be lost.
TEST_F(Receive, FalseStartStillMeets) {
    f->WaitString("OK");
    data("OOK");
    EXPECT_EQ(f->state.ExpectMet, 1);
}

TEST_F(Receive, EmptyAwaitedTextIsNeverMet) {
    f->WaitString("");
    // The zero byte in the middle must not match the terminator of the empty awaited text.
    data(std::string("OK\0OK", 5));
    EXPECT_EQ(f->state.ExpectMet, 0);
    EXPECT_EQ(f->Timer1.Interval(), 100);
}

TEST_F(Receive, WaitStringStartsAgain) {
    f->WaitString("driver");
    data("dri");
    EXPECT_EQ(f->state.ExpectPos, 3);
    f->WaitString("driver");
    EXPECT_EQ(f->state.ExpectPos, 0);
    EXPECT_EQ(f->state.ExpectMet, 0);
    // "dri" and "ver" would complete the word if the position of 3 had outlived the second
    // WaitString.
    data("ver");
    EXPECT_EQ(f->state.ExpectMet, 0);
}

TEST_F(Receive, LogIsClearedPastAThousandCharacters) {
    f->Memo1.clear();
    // 999 characters and the line end make 1001, just past the limit. The log is only cleared when
    // the next delivery arrives, before that one is added.
    data(std::string(999, 'x') + "\r\n");
    ASSERT_EQ(f->Memo1.textLength(), 1001u);
    data("OK\r\n");
    EXPECT_EQ(f->Memo1.Text(), "OK\r\n");
}

TEST_F(Receive, ClearingTheLogKeepsALineStillOnItsWay) {
    f->Memo1.clear();
    // "ATI" has no line end yet, so it survives the clearing and the "0" of the next delivery
    // completes it.
    data(std::string(1000, 'y') + "\r\nATI");
    data("0\r\r\nISDN TA 1.0\r\n");
    EXPECT_EQ(f->Memo1.Text(), "ATI0\r\r\nISDN TA 1.0\r\n");
    // An endless line is not kept for ever.
    data(std::string(1200, 'z'));
    // The log holds 20 + 1200 characters here, and the unfinished line is itself past the limit,
    // so it goes too.
    data("OK");
    EXPECT_EQ(f->Memo1.Text(), "OK");
}

// Lines end where the adapter ends them, wherever the driver split its bytes.
TEST_F(Receive, ALineSplitAcrossDeliveriesIsOneLine) {
    f->Memo1.clear();
    // "\r\r\n" counts as one line end even when spread over three deliveries, while the extra
    // "\r\n" before "OK" makes an empty line.
    for (const char* part : {"AT", "I0\r", "\r", "\nISDN T", "A 1.0\r", "\n\r\nO", "K\r\n"})
        data(part);
    EXPECT_EQ(f->Memo1.lines(), (std::vector<std::string>{"ATI0", "ISDN TA 1.0", "", "OK"}));
    f->SearchVer(0, "ATI0");
    EXPECT_EQ(f->RxView(), "ISDN TA 1.0");
}

TEST_F(Receive, ZeroByteEndsTheLoggedTextButNotTheStoredBytes) {
    f->Memo1.clear();
    f->WaitString("OK");
    data(std::string("AB\0OK", 5));
    EXPECT_EQ(f->Memo1.Text(), "AB");
    EXPECT_EQ(f->state.ExpectMet, 1);
    EXPECT_EQ(f->state.RxText[4], 'K');
}

TEST_F(Receive, ShorterDeliveryReadsAsItselfPlusTheOlderRest) {
    f->ClearBuffer();
    data("12345");
    data("abc");
    EXPECT_EQ(f->RxView(), "abc45");
    EXPECT_TRUE(f->SearchString("c4"));
}

TEST_F(Receive, SendingPhaseHandlerFollowsOnAndSearchStringOnlySeesIndexZero) {
    f->ClearBuffer();
    // ClearBuffer leaves RxPos alone, so it is set here. That is also why the last "OK" lands at
    // index 5, behind a zero at index 0, and SearchString doesn't find it.
    f->state.RxPos = 0;
    clear("abc");
    clear("OK");
    EXPECT_EQ(f->RxView(), "abcOK");
    EXPECT_EQ(f->Memo1.Text(), "Memo1");  // the log receives nothing
    f->ClearBuffer();
    clear("OK");
    EXPECT_FALSE(f->SearchString("OK"));
}

// RxText is filled as a ring of 10000 bytes: x and y take the last two places, z goes to index 0,
// and 1 is the next free place.
TEST_F(Receive, StoragePositionWrapsAfter9999) {
    f->state.RxPos = 9998;
    clear("xyz");
    EXPECT_EQ(f->state.RxText[9998], 'x');
    EXPECT_EQ(f->state.RxText[9999], 'y');
    EXPECT_EQ(f->state.RxText[0], 'z');
    EXPECT_EQ(f->state.RxPos, 1);
}

TEST_F(Receive, SearchVerLeavesTheReplyInRxText) {
    f->Memo1.clear();
    data("ATI0\r");
    data("\r\nISDN TA 1.0\r\n\r\nOK\r\n");
    f->SearchVer(0, "ATI0");
    EXPECT_EQ(f->RxView(), "ISDN TA 1.0");
    // With the log empty there is no line to find, and SearchVer must clear the earlier reply
    // instead of leaving it to be read as a new one.
    f->Memo1.clear();
    f->SearchVer(0, "ATI0");
    EXPECT_EQ(f->RxView(), "");
}

TEST_F(Receive, DebugTerminalSendsEachTypedByteOnce) {
    auto& adapter = rig.ports.add(2);
    f->Comm1.setPort(2);
    ASSERT_TRUE(f->Comm1.CommOpen());
    f->Memo1.clear();
    for (char c : std::string("ATI3\r"))
        f->Memo1.userKey(c);
    f->Memo1.userKey('\b');
    auto tx = rig.events(PortEvent::Tx, 2);
    // Five characters of "ATI3\r" and the backspace, one send each. The backspace comes after the
    // \r, so the command the adapter saw is still "ATI3".
    ASSERT_EQ(tx.size(), 6u);
    EXPECT_EQ(tx[4].bytes, "\r");
    EXPECT_EQ(tx[5].bytes, "\b");
    EXPECT_EQ(adapter.commands(), std::vector<std::string>{"ATI3"});
    rig.loop.runFor(50);
    // The echo and the reply start a new line of the memo after what was typed.
    auto lines = f->Memo1.lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ATI3");
    EXPECT_NE(f->Memo1.Text().find(adapter.options().versionLine), std::string::npos);
}

TEST_F(Receive, KeysWithNoPortOpenAreDropped) {
    f->Memo1.userKey('A');
    EXPECT_TRUE(rig.events(PortEvent::Tx).empty());
    // The memo itself still takes the key, after its initial text "Memo1".
    EXPECT_EQ(f->Memo1.Text(), "Memo1A");
}

}  // namespace
}  // namespace isdnta::test
