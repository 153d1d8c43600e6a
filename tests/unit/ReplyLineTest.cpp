// The log's line rules and the search for a command's reply line.
#include <gtest/gtest.h>

#include "dialogue/ReplyLine.h"
#include "platform/Controls.h"

namespace isdnta {
namespace {

using Lines = std::vector<std::string>;

// CR CR LF has to match as a whole. In the second case the echo's own CR stands before CR LF, and
// a plain CR LF match would leave "ATI0\r" as the line. A break at the very end closes the last
// line and adds no empty one, so "a\r\n\r\n" gives two lines, not three.
TEST(ReplyLineMemoLines, BreaksAtCrLfAndCountsCrCrLfAsOne) {
    EXPECT_EQ(splitMemoLines("", 120), Lines{});
    EXPECT_EQ(splitMemoLines("ATI0\r\r\n\r\nISDN TA\r\n\r\nOK\r\n", 120),
              (Lines{"ATI0", "", "ISDN TA", "", "OK"}));
    EXPECT_EQ(splitMemoLines("no break", 120), Lines{"no break"});
    EXPECT_EQ(splitMemoLines("a\rb\nc\r\n", 120), Lines{"a\rb\nc"});  // lone CR or LF is no break
    EXPECT_EQ(splitMemoLines("a\r\n\r\n", 120), (Lines{"a", ""}));
}

TEST(ReplyLineMemoLines, LongLinesWrapAfterTheLastBlank) {
    // The blank stays on the line it ends: "abc def " fills the 8 characters exactly and "ghi"
    // starts the next. With no blank to wrap at, the line is cut at the limit itself.
    EXPECT_EQ(splitMemoLines("abc def ghi", 8), (Lines{"abc def ", "ghi"}));
    EXPECT_EQ(splitMemoLines("abcdefghij", 4), (Lines{"abcd", "efgh", "ij"}));
}

TEST(ReplyLineMemoLines, AppendedBlocksEndWithALineBreak) {
    Controls c;
    ControlDesign d;
    d.name = "Memo1";
    d.kind = ControlKind::Memo;
    Control& memo = c.add(d);
    memo.appendLine("ATE1\r");
    memo.appendLine("\r\nOK\r\n");
    // appendLine puts CR LF after each block. The first block's own CR joins it as CR CR LF and
    // counts as one break, while the second block's CR LF is followed by another, which gives the
    // empty last line.
    EXPECT_EQ(memo.Text(), "ATE1\r\r\n\r\nOK\r\n\r\n");
    EXPECT_EQ(memo.lines(), (Lines{"ATE1", "", "OK", ""}));
}

struct ReplyCase {
    const char* what;
    Lines lines;
    const char* name;
    const char* reply;
};

// A line that is a beginning of the command counts as an unfinished echo: for "ATP?" both "AT" and
// "ATP" are skipped and "P=6" is found. "ATSPID0?" is no beginning of "ATI0", so it is returned.
class ReplyLines : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyLines, FindsTheFirstLineAfterTheEcho) {
    const auto& c = GetParam();
    EXPECT_EQ(findReplyLine(c.lines, 0, c.name), c.reply) << c.what;
}

const std::string k100(100, 'v');

INSTANTIATE_TEST_SUITE_P(
    All, ReplyLines,
    testing::Values(
        ReplyCase{
            "the version after the echo", {"ATI0", "", "ISDN TA 2.0", "OK"}, "ATI0", "ISDN TA 2.0"},
        ReplyCase{"empty log", {}, "ATI0", ""},
        ReplyCase{"no echo", {"ISDN TA 2.0", "OK"}, "ATI0", ""},
        ReplyCase{"lines before the echo are passed over",
                  {"OK", "ATE1", "ATI3", "ISDN", "OK"},
                  "ATI3",
                  "ISDN"},
        ReplyCase{"echo with more on its line is itself the reply",
                  {"ATI0 junk", "ISDN"},
                  "ATI0",
                  "ATI0 junk"},
        ReplyCase{"missing reply, then a longer command's echo",
                  {"ATI0", "", "ATSPID0?"},
                  "ATI0",
                  "ATSPID0?"},
        ReplyCase{"short echoes are passed over", {"ATP?", "AT", "ATP", "P=6"}, "ATP?", "P=6"},
        ReplyCase{"missing reply is empty", {"ATI0", ""}, "ATI0", ""},
        ReplyCase{"case counts", {"ati0", "x"}, "ATI0", ""}),
    [](const auto& tpi) { return "Case" + std::to_string(tpi.index); });

TEST(ReplyLines, LongReplyIsCutTo80) {
    EXPECT_EQ(findReplyLine({"ATI0", k100}, 0, "ATI0"), k100.substr(0, 80));
}

}  // namespace
}  // namespace isdnta
