// How early a timed sleep asks to be woken: as late as the system lately
// woke it (all but the latest few), never less than a little, never more
// than a millisecond, and it forgets a slow spell once it is over.
#include "platform/WakeLead.h"

#include <gtest/gtest.h>

#include <vector>

namespace isdnta {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Spell {
    WakeLead::Duration late;
    std::size_t times;
};

struct LeadCase {
    const char* name;
    std::vector<Spell> spells;
    WakeLead::Duration lead;
};

class WakeLeadTest : public testing::TestWithParam<LeadCase> {};

TEST_P(WakeLeadTest, LeadAfterTheseWakeUps) {
    WakeLead lead;
    for (const Spell& s : GetParam().spells)
        for (std::size_t i = 0; i < s.times; ++i)
            lead.woke(s.late);
    EXPECT_EQ(lead.lead(), GetParam().lead);
}

constexpr std::size_t kAll = WakeLead::kSamples;

INSTANTIATE_TEST_SUITE_P(
    Cases, WakeLeadTest,
    testing::Values(
        LeadCase{"NothingSeenYet", {}, WakeLead::kFirst},
        LeadCase{"TooFewToJudge", {{microseconds(30), kAll - 1}}, WakeLead::kFirst},
        LeadCase{"AsLateAsTheSystemWakes", {{microseconds(70), kAll}}, microseconds(70)},
        // 60 on time and 4 late: the 95th percentile is among the late ones.
        LeadCase{"TheLatestFewAreLeftOut",
                 {{microseconds(80), 60}, {microseconds(150), 1}, {microseconds(400), 3}},
                 microseconds(150)},
        LeadCase{"AStallDoesNotRaiseIt",
                 {{microseconds(90), kAll - 3}, {milliseconds(60), 3}},
                 microseconds(90)},
        LeadCase{"APreciseMachineSpinsLittle", {{microseconds(3), kAll}}, WakeLead::kLeast},
        LeadCase{"EarlyCountsAsOnTime", {{microseconds(-5), kAll}}, WakeLead::kLeast},
        LeadCase{"NeverMoreThanAMillisecond", {{milliseconds(5), kAll}}, WakeLead::kMost},
        LeadCase{"ASlowSpellIsForgotten",
                 {{microseconds(300), kAll}, {microseconds(40), kAll}},
                 microseconds(40)}),
    [](const testing::TestParamInfo<LeadCase>& p) { return p.param.name; });

}  // namespace
}  // namespace isdnta
