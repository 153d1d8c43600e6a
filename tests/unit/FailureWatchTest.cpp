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
    bool questionsFail;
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
    FailureWatch w(c.questionsFail);
    for (const auto& p : c.pieces)
        w.feed(p);
    EXPECT_EQ(w.failed(), c.failed);
    if (c.failed) {
        EXPECT_EQ(w.words(), c.words);
        EXPECT_EQ(w.complete(), c.complete);
    }
}

const std::string kLong(100, '.');

INSTANTIATE_TEST_SUITE_P(
    Replies, FailureWatchTable,
    testing::Values(
        // Acknowledgements and echoes never fail.
        WatchCase{"dots", {"\r\n.\r\n", "\r\n.\r\n"}, true, false, ""},
        WatchCase{"oks", {"\r\nOK\r\n\r\nOK\r\n"}, true, false, ""},
        WatchCase{"echo", {"S1130000285F245F2212226A000424290008237C2A\r\n"}, true, false, ""},
        WatchCase{
            "theAnswer", {"\r\nProgramming done. Keep settings <Y/N>?\r\n"}, false, false, ""},
        // Failure results, bad records and, before the last record, questions.
        WatchCase{"error", {"\r\n.\r\n\r\nERROR\r\n"}, true, true, "ERROR"},
        WatchCase{"busy", {"\r\nBUSY\r\n"}, false, true, "BUSY"},
        WatchCase{"noDialTone", {"\r\nNO DIAL TONE\r\n"}, false, true, "NO DIAL TONE"},
        WatchCase{"badRecord",
                  {"\r\nBad record 50: checksum\r\n"},
                  false,
                  true,
                  "Bad record 50: checksum"},
        WatchCase{"verdict",
                  {"\r\nUpgrade failed: 2 bad records\r\n"},
                  false,
                  true,
                  "Upgrade failed: 2 bad records"},
        WatchCase{
            "caseIgnored", {"\r\nflash error at 0400\r\n"}, false, true, "flash error at 0400"},
        WatchCase{"question",
                  {"\r\nWrite failed. Retry <Y/N>?\r\n"},
                  true,
                  true,
                  "Write failed. Retry <Y/N>?"},
        WatchCase{"questionAfterTheLast", {"\r\nRetry <Y/N>?\r\n"}, false, false, ""},
        WatchCase{"failureBeforeTheQuestion",
                  {"\r\nBad record 9: checksum. Retry <Y/N>?\r\n"},
                  false,
                  true,
                  "Bad record 9: checksum. Retry <Y/N>?"},
        // However it is split, and before its line has ended.
        WatchCase{"split",
                  {"\r\nBad rec", "ord 50: ch", "ecksum\r", "\n"},
                  true,
                  true,
                  "Bad record 50: checksum"},
        WatchCase{"oneByteAtATime",
                  {"\r", "\n", "E", "R", "R", "O", "R", "\r", "\n"},
                  true,
                  true,
                  "ERROR"},
        WatchCase{"promptWithoutLineEnd", {"\r\nAbort <Y/N>?"}, true, true, "Abort <Y/N>?", false},
        WatchCase{"wordsStillComing", {"\r\nBad record 50"}, true, true, "Bad record 50", false},
        // No line ends at all: a long stream still shows the word.
        WatchCase{"noLineEnds",
                  {kLong, kLong, "ERROR", "..."},
                  true,
                  true,
                  std::string(35, '.') + "ERROR...",
                  false},
        // Shown safely and briefly.
        WatchCase{
            "controlBytes", {std::string("\r\n\x1b[2JERROR\x7f\r\n")}, true, true, "?[2JERROR?"},
        WatchCase{"cutAt80",
                  {"\r\nERROR " + std::string(100, 'x') + "\r\n"},
                  true,
                  true,
                  "ERROR " + std::string(74, 'x')},
        // The first failing line is kept, whatever follows.
        WatchCase{
            "firstKept", {"\r\nERROR\r\n\r\nBad record 3: checksum\r\n"}, true, true, "ERROR"}),
    [](const testing::TestParamInfo<WatchCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace isdnta
