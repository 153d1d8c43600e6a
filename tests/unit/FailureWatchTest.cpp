// What the adapter says during the transfer, as captured replies: which
// fail, with which words, however they are split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "upgrade/FailureWatch.h"

namespace isdnta {
namespace {

struct WatchCase {
    const char* name;
    std::vector<std::string> pieces;  // as delivered
    int questionsAllowed;             // 0 before the last record, 1 after it
    bool failed;
    std::string words;  // when failed
    bool complete = true;
};

void PrintTo(const WatchCase& c, std::ostream* os) {
    *os << c.name;
}

class FailureWatchTable : public testing::TestWithParam<WatchCase> {};

TEST_P(FailureWatchTable, FailsOnAFailureWordWithTheAdaptersLine) {
    const WatchCase& c = GetParam();
    FailureWatch w(c.questionsAllowed);
    for (const auto& p : c.pieces)
        w.feed(p);
    EXPECT_EQ(w.failed(), c.failed);
    if (c.failed) {
        EXPECT_EQ(w.words(), c.words);
        EXPECT_EQ(w.complete(), c.complete);
    }
}

const std::string kLong(100, '.');
// A second of a 1 MB/s line that chatters: no line ends, or lines of 64.
const std::string kFlood(1 << 20, '~');
const std::string kFloodLines = [] {
    std::string s;
    while (s.size() < (1 << 20))
        s += std::string(62, '~') + "\r\n";
    return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Replies, FailureWatchTable,
    testing::Values(
        // Acknowledgements and echoes never fail.
        WatchCase{"dots", {"\r\n.\r\n", "\r\n.\r\n"}, 0, false, ""},
        WatchCase{"oks", {"\r\nOK\r\n\r\nOK\r\n"}, 0, false, ""},
        WatchCase{"echo", {"S1130000285F245F2212226A000424290008237C2A\r\n"}, 0, false, ""},
        WatchCase{"theAnswer", {"\r\nProgramming done. Another file <Y/N>?\r\n"}, 1, false, ""},
        // Failure results, bad records and, before the last record, questions.
        WatchCase{"error", {"\r\n.\r\n\r\nERROR\r\n"}, 0, true, "ERROR"},
        WatchCase{"busy", {"\r\nBUSY\r\n"}, 1, true, "BUSY"},
        WatchCase{"noDialTone", {"\r\nNO DIAL TONE\r\n"}, 1, true, "NO DIAL TONE"},
        WatchCase{
            "badRecord", {"\r\nBad record 50: checksum\r\n"}, 1, true, "Bad record 50: checksum"},
        WatchCase{"verdict",
                  {"\r\nUpgrade failed: 2 bad records\r\n"},
                  1,
                  true,
                  "Upgrade failed: 2 bad records"},
        WatchCase{"caseIgnored", {"\r\nflash error at 0400\r\n"}, 1, true, "flash error at 0400"},
        WatchCase{"question",
                  {"\r\nWrite failed. Retry <Y/N>?\r\n"},
                  0,
                  true,
                  "Write failed. Retry <Y/N>?"},
        WatchCase{"questionAfterTheLast", {"\r\nRetry <Y/N>?\r\n"}, 1, false, ""},
        WatchCase{"failureBeforeTheQuestion",
                  {"\r\nBad record 9: checksum. Retry <Y/N>?\r\n"},
                  1,
                  true,
                  "Bad record 9: checksum. Retry <Y/N>?"},
        // However it is split, and before its line has ended.
        WatchCase{"split",
                  {"\r\nBad rec", "ord 50: ch", "ecksum\r", "\n"},
                  0,
                  true,
                  "Bad record 50: checksum"},
        WatchCase{
            "oneByteAtATime", {"\r", "\n", "E", "R", "R", "O", "R", "\r", "\n"}, 0, true, "ERROR"},
        WatchCase{"promptWithoutLineEnd", {"\r\nAbort <Y/N>?"}, 0, true, "Abort <Y/N>?", false},
        WatchCase{"wordsStillComing", {"\r\nBad record 50"}, 0, true, "Bad record 50", false},
        // No line ends at all: a long stream still shows the word.
        WatchCase{"noLineEnds",
                  {kLong, kLong, "ERROR", "..."},
                  0,
                  true,
                  std::string(34, '.') + "ERROR...",
                  false},
        // A flood of bytes with or without line ends, a word inside it, split
        // across deliveries, and a word that only looks like one where the
        // kept tail of a long line begins.
        WatchCase{"floodWithoutLineEnds", {kFlood, kFlood}, 0, false, ""},
        WatchCase{"floodOfLines", {kFloodLines, kFloodLines}, 0, false, ""},
        WatchCase{"floodOfLetters", {std::string(1 << 20, 'x') + "ERROR~"}, 0, false, ""},
        WatchCase{"wordInsideAFlood",
                  {kFlood, "ERROR", kFlood},
                  0,
                  true,
                  std::string(40 - 6, '~') + "ERROR" + std::string(41, '~'),
                  false},
        WatchCase{"wordSplitInsideAFlood",
                  {kFlood, "~ER", "R", "OR", "~~"},
                  0,
                  true,
                  std::string(40 - 6, '~') + "ERROR~~",
                  false},
        WatchCase{"wordEndingALongLine",
                  {kFlood, " NO DIAL", " TONE\r\n", kFlood},
                  0,
                  true,
                  std::string(40 - 13, '~') + " NO DIAL TONE"},
        WatchCase{"badRecordInAFloodOfLines",
                  {kFloodLines, "Bad record 12: checksum\r\n", kFloodLines},
                  0,
                  true,
                  "Bad record 12: checksum"},
        WatchCase{"questionInsideAFlood",
                  {kFlood, "<Y/N", ">?", kFlood},
                  0,
                  true,
                  std::string(40 - 5, '~') + "<Y/N>?" + std::string(39, '~'),
                  false},
        WatchCase{"answerAfterAFlood",
                  {kFlood, "\r\nProgramming done. Another file <Y/N>?\r\n", kFlood},
                  1,
                  false,
                  ""},
        WatchCase{"letterBeforeTheKeptTail",
                  {std::string(449, 'x') + "ERROR" + std::string(600, '~')},
                  0,
                  false,
                  ""},
        // Shown safely and briefly.
        WatchCase{
            "controlBytes", {std::string("\r\n\x1b[2J ERROR\x7f\r\n")}, 0, true, "?[2J ERROR?"},
        WatchCase{"cutAt80",
                  {"\r\nERROR " + std::string(100, 'x') + "\r\n"},
                  0,
                  true,
                  "ERROR " + std::string(74, 'x')},
        // Result words are words: "errors" or "error-free" are none.
        WatchCase{"noErrors", {"\r\nProgramming done, 0 errors.\r\n"}, 1, false, ""},
        WatchCase{"hyphenEndsAWord", {"\r\nerror-5\r\n"}, 0, true, "error-5"},
        WatchCase{"errorsSplit", {"\r\nERROR", "S\r\n"}, 0, false, ""},
        WatchCase{"errorEndingTheStream", {"\r\nERROR", "\r\n"}, 0, true, "ERROR"},
        WatchCase{"terror", {"\r\nTERROR\r\n"}, 0, false, ""},
        // After the last record one question is its answer; a second one
        // means the first was about a record: that one is the failure.
        WatchCase{"twoQuestions",
                  {"\r\nWrite failed. Continue <Y/N>?\r\n", "\r\nAnother file <Y/N>?\r\n"},
                  1,
                  true,
                  "Write failed. Continue <Y/N>?"},
        WatchCase{"oneQuestionTwice", {"\r\nKeep <Y/N>? <Y/N>?\r\n"}, 1, false, ""},
        // The first failing line is kept, whatever follows.
        WatchCase{"firstKept", {"\r\nERROR\r\n\r\nBad record 3: checksum\r\n"}, 0, true, "ERROR"}),
    [](const testing::TestParamInfo<WatchCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace isdnta
