// The timer rules the form's handlers rely on.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Timer.h"
#include "platform/VirtualLoop.h"

namespace isdnta {
namespace {

struct TimerCase {
    const char* name;
    // Decides where counting starts: at 0 for a timer made running, at 300 for one the action
    // enables.
    bool startEnabled;
    // What happens at t = 300, on a timer of 1000 ms.
    std::function<void(Timer&)> action;
    std::vector<Millis> firstTicks;  // the first two ticks
};

class TimerRules : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerRules, TicksFallWhereTheRulesSay) {
    const auto& c = GetParam();
    VirtualLoop loop;
    Timer t(loop, "T", 1000, c.startEnabled);
    std::vector<Millis> ticks;
    // Set before the loop has run at all: assigning a handler restarts a running timer, and at
    // time 0 that moves no tick.
    t.setOnTimer("H", [&] { ticks.push_back(loop.now()); });
    loop.runFor(300);
    c.action(t);
    // Ends at the second tick, or after the limit, so a timer that stays silent gives a failed
    // comparison and not an endless run.
    loop.runUntil([&] { return ticks.size() >= 2; }, 10000);
    EXPECT_EQ(ticks, c.firstTicks) << c.name;
}

// A restart at 300 puts the ticks at 300 + 500 = 800 and 1300; with no restart they stay at 1000
// and 2000. The case names hold spaces, which test names may not, so tests are named by index and
// the name is shown on failure.
INSTANTIATE_TEST_SUITE_P(All, TimerRules,
                         testing::Values(TimerCase{"new interval restarts",
                                                   true,
                                                   [](Timer& tm) { tm.setInterval(500); },
                                                   {800, 1300}},
                                         TimerCase{"same interval changes nothing",
                                                   true,
                                                   [](Timer& tm) { tm.setInterval(1000); },
                                                   {1000, 2000}},
                                         TimerCase{"enabling a running timer changes nothing",
                                                   true,
                                                   [](Timer& tm) { tm.setEnabled(true); },
                                                   {1000, 2000}},
                                         TimerCase{"enabling a stopped timer counts afresh",
                                                   false,
                                                   [](Timer& tm) { tm.setEnabled(true); },
                                                   {1300, 2300}},
                                         TimerCase{"a stopped timer only stores its interval",
                                                   false,
                                                   [](Timer& tm) {
                                                       // Storing 200 must not start the timer; enabling
                                                       // then counts from 300 with the new interval, giving
                                                       // 500 and 700.
                                                       tm.setInterval(200);
                                                       EXPECT_FALSE(tm.Enabled());
                                                       tm.setEnabled(true);
                                                   },
                                                   {500, 700}}),
                         [](const auto& tpi) { return "Case" + std::to_string(tpi.index); });

TEST(Timer, AssigningAHandlerToARunningTimerRestartsIt) {
    VirtualLoop loop;
    Timer t(loop, "T", 1000, true);
    std::vector<Millis> ticks;
    loop.runFor(300);
    // The 300 ms already counted are lost: the first tick is at 300 + 1000 = 1300, not 1000. The
    // run ends at 2800, before a third tick at 3300.
    t.setOnTimer("H", [&] { ticks.push_back(loop.now()); });
    loop.runFor(2500);
    EXPECT_EQ(ticks, (std::vector<Millis>{1300, 2300}));
    EXPECT_EQ(t.HandlerName(), "H");
}

// The first event sleeps from 100 to 700. The other two fall due meanwhile, but must not run
// inside the sleep; they follow at 700 by due time, so the one for 150 comes before the one for
// 200 although it was armed later.
TEST(Timer, EventsDueDuringASleepRunAfterItInOrder) {
    VirtualLoop loop;
    std::vector<std::pair<int, Millis>> ran;
    loop.arm(100, [&] {
        loop.sleep(600);
        // Noted after the sleep, so an event run from within it would stand ahead of this entry.
        ran.push_back({0, loop.now()});
    });
    loop.arm(200, [&] { ran.push_back({1, loop.now()}); });
    loop.arm(150, [&] { ran.push_back({2, loop.now()}); });
    loop.runFor(1000);
    EXPECT_EQ(ran, (std::vector<std::pair<int, Millis>>{{0, 700}, {2, 700}, {1, 700}}));
}

}  // namespace
}  // namespace isdnta
