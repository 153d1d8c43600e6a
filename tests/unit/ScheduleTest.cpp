// The plan's words and clock: a count that shows 0:00 only at the end, and
// each step of the scripts named for people.
#include <gtest/gtest.h>

#include "upgrade/Schedule.h"

namespace isdnta {
namespace {

TEST(Schedule, ClockTextRoundsUpToWholeSeconds) {
    const std::vector<std::pair<Millis, std::string>> cases = {
        {0, "0:00"},    {-5, "0:00"},    {1, "0:01"},          {1000, "0:01"},
        {1001, "0:02"}, {65000, "1:05"}, {3599001, "1:00:00"}, {3661000, "1:01:01"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(clockText(ms), text) << ms;
}

TEST(Schedule, StepsAreNamedInPlainWords) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"ATUPG", "erase"},    {"Y", "erase"},   {"SEND3", "transfer"},
        {"SEND1", "transfer"}, {"N", "restart"}, {"AT", "restart"},
        {"ATI0", "check"},     {"ATZ", "check"}, {"DELAY", "wait"},
    };
    for (const auto& [command, word] : cases)
        EXPECT_EQ(stepWord(command), word) << command;
}

// A file goes as fast as the 4 ms pause or the line rate lets it.
TEST(Schedule, AFileTakesItsPauseOrItsBytes) {
    EXPECT_EQ(plannedFile(10, 10 * 40), 40);  // 40 bytes a line: the pause
    EXPECT_EQ(plannedFile(10, 10 * 80), 70);  // 80: the line, 6.9 ms each
    EXPECT_EQ(plannedFile(0, 0), 0);
    EXPECT_EQ(fileBytes({"S0", "S9030000FC"}), 2 + 1 + 10 + 1);
}

}  // namespace
}  // namespace isdnta
