// The awaited-text matcher over a byte stream.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogue/Matcher.h"

namespace isdnta {
namespace {

// Feeds the bytes; returns at which byte indexes the text was met in full.
std::vector<int> metAt(std::string_view text, std::string_view stream) {
    MatchTable table;
    buildMatchTable(text, table);
    std::vector<int> out;
    int pos = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        pos = matchStep(text, table, pos, stream[i]);
        if (!text.empty() && pos == static_cast<int>(text.size()))
            out.push_back(static_cast<int>(i));
    }
    return out;
}

struct MatchCase {
    const char* text;
    const char* stream;
    std::vector<int> met;
};

class MatcherMatching : public testing::TestWithParam<MatchCase> {};

TEST_P(MatcherMatching, FindsEveryOccurrence) {
    const auto& c = GetParam();
    EXPECT_EQ(metAt(c.text, c.stream), c.met) << c.text << " in " << c.stream;
}

INSTANTIATE_TEST_SUITE_P(
    All, MatcherMatching,
    testing::Values(MatchCase{"OK", "\r\nOK\r\n", {3}},
                    MatchCase{"OK", "OOK", {2}},  // a false start still meets
                    MatchCase{"OK", "O", {}},
                    MatchCase{"OK", "OK OK", {1, 4}},  // met again after a match
                    MatchCase{"ABAC", "ABABAC", {5}},  // falls back to the longest prefix
                    MatchCase{"AAB", "AAAAB", {4}}, MatchCase{"<Y/N>", "Continue <Y/<Y/N>", {16}},
                    MatchCase{"", "anything", {}},        // an empty text is never met
                    MatchCase{"driver", "DRIVER", {}}));  // case counts

}  // namespace
}  // namespace isdnta
