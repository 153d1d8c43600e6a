#include "qt/QtEventLoop.h"

#include <sys/prctl.h>

#include <QTimerEvent>
#include <cerrno>
#include <chrono>
#include <ctime>

namespace isdnta::qt {

QtEventLoop::QtEventLoop() {
    clock_.start();
    // The form sleeps a few milliseconds once per firmware line, thousands of
    // times in a row; the default 50 us of timer slack on each adds up.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

QtEventLoop::~QtEventLoop() = default;

Millis QtEventLoop::now() const {
    return clock_.elapsed();
}

void QtEventLoop::post(std::function<void()> fn) {
    QMetaObject::invokeMethod(
        this, [fn = std::move(fn)] { fn(); }, Qt::QueuedConnection);
}

EventLoop::AlarmId QtEventLoop::arm(Millis delay, std::function<void()> fn) {
    const int timer =
        startTimer(std::chrono::milliseconds(delay < 0 ? 0 : delay), Qt::PreciseTimer);
    const AlarmId id = nextId_++;
    byTimer_[timer] = Alarm{id, std::move(fn)};
    timerOf_[id] = timer;
    return id;
}

void QtEventLoop::cancel(AlarmId id) {
    auto it = timerOf_.find(id);
    if (it == timerOf_.end())
        return;
    killTimer(it->second);
    byTimer_.erase(it->second);
    timerOf_.erase(it);
}

namespace {

using Clock = std::chrono::steady_clock;

// A thread woken from a timed sleep runs some 50 to 150 us late on a busy or
// virtual machine; this much before the deadline it stays awake instead.
constexpr auto kAwakeBefore = std::chrono::microseconds(100);

timespec toTimespec(Clock::time_point t) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

}  // namespace

void QtEventLoop::setBeforeLongSleep(Millis atLeast, std::function<void()> fn) {
    longSleep_ = atLeast;
    beforeLongSleep_ = std::move(fn);
}

void QtEventLoop::sleep(Millis ms) {
    if (ms <= 0)
        return;
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (beforeLongSleep_ && ms >= longSleep_)
        beforeLongSleep_();
    // steady_clock is CLOCK_MONOTONIC; an absolute time makes a signal's
    // interruption cost nothing extra.
    const timespec wake = toTimespec(deadline - kAwakeBefore);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
    while (Clock::now() < deadline) {
    }
}

void QtEventLoop::timerEvent(QTimerEvent* event) {
    auto it = byTimer_.find(event->timerId());
    if (it == byTimer_.end())
        return;
    killTimer(it->first);
    auto fn = std::move(it->second.fn);
    timerOf_.erase(it->second.id);
    byTimer_.erase(it);
    fn();
}

}  // namespace isdnta::qt
