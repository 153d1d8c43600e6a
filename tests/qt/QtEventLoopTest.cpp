// The Qt event loop behind the form: posts from any thread arrive in order,
// alarms fire in the order they fall due, also when they fell due while
// the main thread slept, and cancelled alarms never fire. A sleep serves
// the window (paints, notifiers) but runs nothing of the form's, and a stop
// cuts it short.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "qt/QtEventLoop.h"
#include "support/PaintCounter.h"
#include "support/ProcessEvents.h"

namespace isdnta::qt {
namespace {

using test::processEventsUntil;

TEST(QtEventLoopTest, PostsFromOtherThreadsRunOnTheMainThreadInOrder) {
    QtEventLoop loop;
    constexpr int kPerThread = 2000;
    std::vector<int> seen[2];
    std::atomic<bool> offThread{false};
    QThread* main = QThread::currentThread();
    std::vector<std::thread> senders;
    for (int t = 0; t < 2; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                loop.post([&, t, i] {
                    if (QThread::currentThread() != main)
                        offThread = true;
                    seen[t].push_back(i);
                });
        });
    for (auto& s : senders)
        s.join();
    ASSERT_TRUE(processEventsUntil(
        [&] { return seen[0].size() == kPerThread && seen[1].size() == kPerThread; }));
    EXPECT_FALSE(offThread);
    for (const auto& s : seen)
        for (int i = 0; i < kPerThread; ++i)
            ASSERT_EQ(s[static_cast<std::size_t>(i)], i);
}

TEST(QtEventLoopTest, AlarmsFireInDueOrderAfterASleepAndCancelledOnesNever) {
    QtEventLoop loop;
    std::string order;
    loop.arm(30, [&] { order += 'c'; });
    loop.arm(10, [&] { order += 'a'; });
    const auto dropped = loop.arm(20, [&] { order += 'x'; });
    loop.arm(20, [&] { order += 'b'; });
    loop.cancel(dropped);
    loop.cancel(dropped);  // twice is harmless
    loop.post([&] { order += 'p'; });
    // All of them fall due while the main thread is blocked.
    loop.sleep(50);
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 4; }));
    std::string alarms = order;
    alarms.erase(alarms.find('p'), 1);
    EXPECT_EQ(alarms, "abc");
    // Nothing else turns up later.
    loop.arm(5, [&] { order += '.'; });
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order.find('x'), std::string::npos);
}

TEST(QtEventLoopTest, AnAlarmMayArmAndCancelOthersFromItsHandler) {
    QtEventLoop loop;
    std::string order;
    EventLoop::AlarmId later = 0;
    later = loop.arm(40, [&] { order += 'x'; });
    loop.arm(0, [&] {
        order += 'a';
        loop.cancel(later);
        loop.arm(0, [&] { order += 'b'; });
    });
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 2; }));
    loop.sleep(50);
    loop.arm(0, [&] { order += 'c'; });
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, "abc");
}

TEST(QtEventLoopTest, OnlyLongSleepsRunTheHookFirst) {
    QtEventLoop loop;
    int runs = 0;
    loop.setBeforeLongSleep(20, [&] { ++runs; });
    loop.sleep(4);
    loop.sleep(19);
    EXPECT_EQ(runs, 0);
    loop.sleep(20);
    loop.sleep(25);
    EXPECT_EQ(runs, 2);
    loop.setBeforeLongSleep(0, nullptr);
    loop.sleep(20);
    EXPECT_EQ(runs, 2);
}

// Work done first in a sleep takes the sleep's time instead of adding to it,
// and is done even when the program is ending and the sleep is not.
TEST(QtEventLoopTest, WorkFirstInASleepCountsTowardsIt) {
    using std::chrono::milliseconds;
    QtEventLoop loop;
    const auto start = std::chrono::steady_clock::now();
    loop.sleepWith(500, [] { std::this_thread::sleep_for(milliseconds(400)); });
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, milliseconds(500));
    EXPECT_LT(took, milliseconds(850)) << "the work came on top of the sleep";

    loop.stop();
    bool done = false;
    loop.sleepWith(500, [&] { done = true; });
    EXPECT_TRUE(done);
}

TEST(QtEventLoopTest, SignalsDoNotCutASleepShort) {
    struct sigaction quiet {};
    quiet.sa_handler = [](int) {};
    struct sigaction old {};
    ASSERT_EQ(::sigaction(SIGUSR1, &quiet, &old), 0);  // no SA_RESTART
    QtEventLoop loop;
    const pthread_t sleeper = ::pthread_self();
    std::atomic<bool> done{false};
    std::thread interrupter([&] {
        while (!done) {
            ::pthread_kill(sleeper, SIGUSR1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    loop.sleep(30);
    const auto slept = std::chrono::steady_clock::now() - start;
    done = true;
    interrupter.join();
    ::sigaction(SIGUSR1, &old, nullptr);
    EXPECT_GE(slept, std::chrono::milliseconds(30));
}

// A sleep keeps the window alive: Qt's events run in it, the form's do not.
class QtEventLoopSleepingLoop : public ::testing::Test {
  protected:
    QtEventLoop loop;
};

TEST_F(QtEventLoopSleepingLoop, PostsAndAlarmsDueInASleepRunAfterItInTheOrderTheyFellDue) {
    std::string order;
    bool ranAsleep = false;
    auto note = [&](char c) {
        return [&, c] {
            ranAsleep = ranAsleep || loop.sleeping();
            order += c;
        };
    };
    loop.arm(5, note('a'));
    // Qt's timers do run in the sleep: this one posts between the alarms.
    QTimer::singleShot(30, [&] { loop.post(note('p')); });
    const auto cancelled = loop.arm(40, note('x'));
    loop.arm(120, note('b'));
    loop.sleep(200);
    EXPECT_EQ(order, "") << "nothing of the form runs inside the sleep";
    loop.cancel(cancelled);  // due and held, but not run yet: it never runs
    loop.post(note('q'));
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, "apbq");
    EXPECT_FALSE(ranAsleep);
    loop.arm(5, note('.'));
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, "apbq.");
}

TEST_F(QtEventLoopSleepingLoop, AHandlerThatSleepsRunsTheRestOnlyAfterItReturns) {
    std::string order;
    // The first handler sleeps past the others' due times, twice, as the
    // transfer does line after line.
    loop.post([&] {
        order += '1';
        loop.sleep(30);
        loop.sleep(30);
        order += '2';
    });
    loop.post([&] { order += '3'; });
    loop.arm(10, [&] { order += '4'; });
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 4; }));
    EXPECT_EQ(order, "1234");
}

TEST_F(QtEventLoopSleepingLoop, WindowPaintsAndSocketNotifiersAreServedDuringALongSleep) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    test::PaintCounter paints(window);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    QSocketNotifier notifier(fds[0], QSocketNotifier::Read);
    int notified = 0;
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        char b;
        if (::read(fds[0], &b, 1) == 1)
            ++notified;
    });
    QTest::qWait(50);
    paints.reset();
    window.update();
    ASSERT_EQ(::write(fds[1], "x", 1), 1);
    loop.sleep(300);
    EXPECT_GE(paints.of(&window), 1);
    EXPECT_EQ(notified, 1);
    ::close(fds[0]);
    ::close(fds[1]);
}

TEST_F(QtEventLoopSleepingLoop, StoppingCutsASleepShortAndLaterSleepsReturnAtOnce) {
    EXPECT_FALSE(loop.stopping());
    QTimer::singleShot(20, [&] { loop.stop(); });
    const auto start = std::chrono::steady_clock::now();
    loop.sleep(5000);
    EXPECT_TRUE(loop.stopping());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
    const auto again = std::chrono::steady_clock::now();
    loop.sleep(1000);
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(100));
}

TEST_F(QtEventLoopSleepingLoop, WhatWaitsForTheSleepsEndRunsBeforeWhatTheSleepHeld) {
    std::string order;
    loop.post([&] {
        loop.arm(0, [&] { order += 'a'; });
        QTimer::singleShot(10, [&] { loop.whenAwake([&] { order += 'w'; }); });
        loop.sleep(60);
        order += 'h';
    });
    ASSERT_TRUE(processEventsUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, "hwa");
}

}  // namespace
}  // namespace isdnta::qt
