// Answers told apart by echo: which reply line is whose, and when none is.
#include <gtest/gtest.h>

#include "settings/Answers.h"

namespace isdnta {
namespace {

const std::vector<std::string> kQueries = {"ATP?", "ATSPID0?", "ATSPID1?", "ATSTBY?"};

std::string echo(const std::string& cmd) {
    return cmd + "\r";
}
std::string framed(const std::string& line) {
    return "\r\n" + line + "\r\n";
}
std::string answer(const std::string& line) {
    return framed(line) + framed("OK");
}

struct Case {
    const char* name;
    std::string received;
    // The reply line each query is given; "-" for none.
    std::vector<std::string> lines;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class AnswersByEcho : public testing::TestWithParam<Case> {};

TEST_P(AnswersByEcho, GivesEachQueryOnlyWhatIsSurelyItsOwn) {
    const Case& c = GetParam();
    const auto answers = answersByEcho(c.received, kQueries);
    ASSERT_EQ(answers.size(), kQueries.size());
    for (std::size_t i = 0; i < kQueries.size(); ++i)
        EXPECT_EQ(answers[i].line.value_or("-"), c.lines[i]) << kQueries[i];
}

const std::string kP = "P= 6:Euro ISDN", kS0 = "SPID0=0123", kS1 = "SPID1=4567", kT = "STBY=5";

INSTANTIATE_TEST_SUITE_P(
    Stretches, AnswersByEcho,
    testing::Values(
        Case{"WellBehaved",
             echo("ATP?") + answer(kP) + echo("ATSPID0?") + answer(kS0) + echo("ATSPID1?") +
                 answer(kS1) + echo("ATSTBY?") + answer(kT),
             {kP, kS0, kS1, kT}},
        // Each answer after the next echo: every stretch holds the one before.
        Case{"LateByOne",
             echo("ATP?") + echo("ATSPID0?") + answer(kP) + echo("ATSPID1?") + answer(kS0) +
                 echo("ATSTBY?") + answer(kS1),
             {"-", "-", "-", "-"}},
        // Said again later, inside other stretches: set aside by its name.
        Case{"Repeated",
             echo("ATP?") + answer(kP) + echo("ATSPID0?") + answer(kP) + answer(kS0) +
                 echo("ATSPID1?") + answer(kS0) + echo("ATSTBY?") + answer(kS1) + answer(kT),
             {kP, kS0, "-", kT}},
        Case{"OneUnanswered",
             echo("ATP?") + answer(kP) + echo("ATSPID0?") + echo("ATSPID1?") + answer(kS1) +
                 echo("ATSTBY?") + answer(kT),
             {kP, "-", kS1, kT}},
        Case{"RefusedQuery",
             echo("ATP?") + answer(kP) + echo("ATSPID0?") + framed("ERROR") + echo("ATSPID1?") +
                 answer(kS1) + echo("ATSTBY?") + answer(kT),
             {kP, "-", kS1, kT}},
        // Names the adapter uses that the walk does not know: taken by echo
        // while the stretches are in step, not after one went unanswered.
        Case{"UnknownNamesInStep",
             echo("ATP?") + answer("TYPE=6") + echo("ATSPID0?") + answer("SPID=1") +
                 echo("ATSPID1?") + answer("SPID=2") + echo("ATSTBY?") + answer("S=5"),
             {"TYPE=6", "SPID=1", "SPID=2", "S=5"}},
        Case{"UnknownNamesOutOfStep",
             echo("ATP?") + answer("TYPE=6") + echo("ATSPID0?") + echo("ATSPID1?") +
                 answer("SPID=1") + echo("ATSTBY?") + answer("SPID=2"),
             {"TYPE=6", "-", "-", "-"}},
        Case{"TwoDifferentOwnLines",
             echo("ATP?") + answer(kP) + answer("P= 7:Finland") + echo("ATSPID0?") + answer(kS0) +
                 echo("ATSPID1?") + answer(kS1) + echo("ATSTBY?") + answer(kT),
             {"-", kS0, kS1, kT}},
        // A line of noise or blanks alone is no line: the stretch stays clean.
        Case{"NoiseAloneIsNoLine",
             echo("ATP?") + framed("\x1f") + answer("TYPE=6") + echo("ATSPID0?") + framed("  ") +
                 answer(kS0) + echo("ATSPID1?") + answer("SPID=2") + echo("ATSTBY?") + answer(kT),
             {"TYPE=6", kS0, "SPID=2", kT}},
        Case{"NoEchoAtAll",
             answer(kP) + answer(kS0) + answer(kS1) + answer(kT),
             {"-", "-", "-", "-"}},
        // Noise bytes around a line, LF-only line ends and a reply split
        // anywhere are all the same lines.
        Case{"NoisyAndBareLineEnds",
             "ATP?\r\n\x01P= 6:Euro ISDN\x7F\nOK\nATSPID0?\r" + answer(kS0) + "ATSPID1?\r" +
                 answer(kS1) + "ATSTBY?\r" + answer(kT),
             {kP, kS0, kS1, kT}}),
    [](const testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// The write's lines carry only OK or ERROR; a stray OK cannot hide an ERROR.
TEST(AnswersByEchoWrite, AnErrorIsItsLinesWhateverElseCameAlong) {
    const std::vector<std::string> cmds = {"ATP=6", "ATSPID0=1", "AT&W0&W1"};
    const auto a = answersByEcho(echo("ATP=6") + framed("OK") + echo("ATSPID0=1") + framed("OK") +
                                     framed("ERROR") + echo("AT&W0&W1"),
                                 cmds);
    EXPECT_TRUE(a[0].ok && !a[0].error);
    EXPECT_TRUE(a[1].ok && a[1].error);
    EXPECT_TRUE(a[2].echoed);
    EXPECT_FALSE(a[2].ok || a[2].error);
}

TEST(AnswersReplyName, IsTheQueryWithoutItsPrefixAndQuestionMark) {
    EXPECT_EQ(replyName("ATP?"), "P");
    EXPECT_EQ(replyName("AT&ZO1?"), "ZO1");
    EXPECT_EQ(replyName("ATSTBY?"), "STBY");
    EXPECT_EQ(replyName("ATI5"), "");
    EXPECT_EQ(replyName("ATSPID0=1"), "");
}

}  // namespace
}  // namespace isdnta
