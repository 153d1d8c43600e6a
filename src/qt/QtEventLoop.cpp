#include "qt/QtEventLoop.h"

#include <sys/prctl.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTimerEvent>
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

namespace isdnta::qt {

namespace {

using Clock = std::chrono::steady_clock;

// Qt's events are not begun in the middle of a sleep with less than this left.
constexpr auto kPumpRoom = std::chrono::milliseconds(2);

const QEvent::Type kWake = static_cast<QEvent::Type>(QEvent::registerEventType());

timespec toTimespec(Clock::time_point t) {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    return {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

void sleepUntil(Clock::time_point t) {
    // steady_clock is CLOCK_MONOTONIC; an absolute time makes a signal's
    // interruption cost nothing extra.
    const timespec wake = toTimespec(t);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
}

}  // namespace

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
    bool postWake = false;
    {
        std::lock_guard lock(mutex_);
        posted_.push_back({Clock::now(), std::move(fn)});
        postWake = !std::exchange(wakePending_, true);
    }
    if (postWake)
        QCoreApplication::postEvent(this, new QEvent(kWake));
}

EventLoop::AlarmId QtEventLoop::arm(Millis delay, std::function<void()> fn) {
    const auto wait = std::chrono::milliseconds(delay < 0 ? 0 : delay);
    const int timer = startTimer(wait, Qt::PreciseTimer);
    const AlarmId id = nextId_++;
    byTimer_[timer] = Alarm{id, Clock::now() + wait, std::move(fn)};
    timerOf_[id] = timer;
    return id;
}

void QtEventLoop::cancel(AlarmId id) {
    auto it = timerOf_.find(id);
    if (it == timerOf_.end()) {
        // Due during a sleep, not run yet: it goes as a timer not yet fired would.
        std::erase_if(fired_, [id](const Alarm& a) { return a.id == id; });
        return;
    }
    killTimer(it->second);
    byTimer_.erase(it->second);
    timerOf_.erase(it);
}

void QtEventLoop::setBeforeLongSleep(Millis atLeast, std::function<void()> fn) {
    longSleep_ = atLeast;
    beforeLongSleep_ = std::move(fn);
}

void QtEventLoop::sleep(Millis ms) {
    rest(ms, false);
}

void QtEventLoop::sleepWith(Millis ms, const std::function<void()>& first) {
    rest(ms, false, first);
}

void QtEventLoop::sleepUntilNudged(Millis ms) {
    rest(ms, true);
}

void QtEventLoop::nudge() {
    {
        std::lock_guard lock(nudgeMutex_);
        nudged_ = true;
    }
    nudgeCv_.notify_one();
}

void QtEventLoop::rest(Millis ms, bool nudgeable, const std::function<void()>& first) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
    if (first)
        first();
    if (ms <= 0 || stopping_)
        return;
    if (auto fn = std::exchange(inNextSleep_, nullptr))
        fn();
    if (beforeLongSleep_ && ms >= longSleep_)
        beforeLongSleep_();
    // A sleep inside another one (none is known) leaves Qt's events to it.
    const bool pumps = depth_ == 0 && QCoreApplication::instance() != nullptr;
    ++depth_;
    // A nudged sleep bounds a wait; it need not end to the microsecond.
    // Otherwise the thread wakes early by as much as the system lately woke
    // it late, and stays awake for the rest: a quarter of the sleep at most,
    // so a short sleep on a slow machine does not become a spin.
    const auto lead =
        std::min<Clock::duration>(wakeLead_.lead(), std::chrono::milliseconds(ms) / 4);
    const auto awakeFrom = nudgeable ? deadline : deadline - lead;
    for (bool firstPass = true;; firstPass = false) {
        auto t = Clock::now();
        // A pass may take a millisecond (a paint under X): one that falls due
        // near the deadline would overrun it, so it waits for the next sleep.
        if (pumps && t >= nextPump_ && (firstPass || deadline - t >= kPumpRoom)) {
            pump();
            if (stopping_)
                break;
            t = Clock::now();
            nextPump_ = t + kPumpInterval;
        }
        const bool pumpDue = pumps && nextPump_ > t && deadline - nextPump_ >= kPumpRoom;
        const auto until = pumpDue ? std::min(awakeFrom, nextPump_) : awakeFrom;
        if (nudgeable) {
            if (waitForNudge(until))
                break;
        } else if (until > t) {
            sleepUntil(until);
            wakeLead_.woke(Clock::now() - until);
        }
        if (until == awakeFrom)
            break;
    }
    if (!stopping_ && !nudgeable)
        while (Clock::now() < deadline) {
        }
    if (--depth_ == 0)
        afterSleep();
}

bool QtEventLoop::waitForNudge(Clock::time_point until) {
    std::unique_lock lock(nudgeMutex_);
    nudgeCv_.wait_until(lock, until, [this] { return nudged_; });
    return std::exchange(nudged_, false);
}

void QtEventLoop::pump() {
    // Paints, the window manager's messages, socket notifiers and timers;
    // clicks and keys wait for the handler to return, and whatever is the
    // form's only joins the queue (wakes and alarms see depth_).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtEventLoop::afterSleep() {
    // Alarms due by now join the queue in their place, so none overtakes a
    // post that fell due before it.
    const auto t = Clock::now();
    for (auto it = byTimer_.begin(); it != byTimer_.end();) {
        if (it->second.due > t) {
            ++it;
            continue;
        }
        killTimer(it->first);
        timerOf_.erase(it->second.id);
        hold(std::move(it->second));
        it = byTimer_.erase(it);
    }
    if (queued())
        wake();
}

void QtEventLoop::whenAwake(std::function<void()> fn) {
    whenAwake_.push_back(std::move(fn));
    if (depth_ == 0)
        wake();
}

void QtEventLoop::hold(Alarm alarm) {
    auto at = std::find_if(fired_.begin(), fired_.end(),
                           [&](const Alarm& a) { return a.due > alarm.due; });
    fired_.insert(at, std::move(alarm));
}

bool QtEventLoop::queued() {
    if (!whenAwake_.empty() || !fired_.empty())
        return true;
    std::lock_guard lock(mutex_);
    return !posted_.empty();
}

void QtEventLoop::wake() {
    {
        std::lock_guard lock(mutex_);
        if (std::exchange(wakePending_, true))
            return;
    }
    QCoreApplication::postEvent(this, new QEvent(kWake));
}

void QtEventLoop::runNext() {
    std::function<void()> fn;
    if (!whenAwake_.empty()) {
        fn = std::move(whenAwake_.front());
        whenAwake_.erase(whenAwake_.begin());
    } else {
        std::lock_guard lock(mutex_);
        if (!fired_.empty() && (posted_.empty() || fired_.front().due <= posted_.front().at)) {
            fn = std::move(fired_.front().fn);
            fired_.pop_front();
        } else if (!posted_.empty()) {
            fn = std::move(posted_.front().fn);
            posted_.pop_front();
        } else {
            return;
        }
    }
    // The next one gets its own turn, after Qt's events in between.
    if (queued())
        wake();
    fn();
}

void QtEventLoop::customEvent(QEvent* event) {
    if (event->type() != kWake) {
        QObject::customEvent(event);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        wakePending_ = false;
    }
    // Inside a sleep nothing of the form runs; the sleep's end wakes again.
    if (depth_ > 0)
        return;
    runNext();
}

void QtEventLoop::timerEvent(QTimerEvent* event) {
    auto it = byTimer_.find(event->timerId());
    if (it == byTimer_.end())
        return;
    killTimer(it->first);
    Alarm alarm = std::move(it->second);
    timerOf_.erase(alarm.id);
    byTimer_.erase(it);
    bool behind = depth_ > 0 || !whenAwake_.empty() || !fired_.empty();
    if (!behind) {
        std::lock_guard lock(mutex_);
        behind = !posted_.empty() && posted_.front().at <= alarm.due;
    }
    if (behind) {
        hold(std::move(alarm));
        if (depth_ == 0)
            wake();
        return;
    }
    alarm.fn();
}

}  // namespace isdnta::qt
