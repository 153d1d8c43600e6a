// QtEventLoop: the form's EventLoop on Qt's event loop.
//
// How it works: posted functions and fired alarms wait in queues of this
// object, ordered by when they fell due (a post when posted, an alarm at its
// due time); one Qt event at a time (a wake) runs the first of them on the
// main thread, so Qt's own events go on between them. Alarms are precise
// one-shot Qt timers on this object, kept in maps so they can be cancelled;
// one that fires while something fell due before it is still waiting joins
// the queue in its place.
//
// sleep() (and sleepWith(), whose first work counts towards the sleep's
// time) blocks the main thread until its deadline, to within some
// microseconds: it asks to be woken early by a WakeLead, learnt from how late
// the system woke it lately, and stays awake for the rest. So that the
// window stays alive meanwhile (paints, the window manager's ping, the close
// box, the quit signals' notifier), a sleep runs Qt's events at most every
// kPumpInterval, without user input, which Qt keeps for later: at its start
// when due, otherwise only with 2 ms or more left, so that a pass does not
// make the sleep end late; what belongs to the form
// (posts, alarms) only joins the queue there and runs after the sleep, once
// the handler that slept has returned, in the order it fell due. Alarms due
// by the end of the sleep join the queue then, so none overtakes an earlier
// post. Before a long sleep it runs the hook set for that, and first in any
// sleep what was left for the next one, both within the sleep's time.
//
// sleepUntilNudged() sleeps the same way, pumping too, but waits on a
// condition variable that nudge() signals, and has no precise end: it bounds
// a wait for another thread, which is no pause anybody is owed.
//
// Once stop() is called the program is ending: stopping() is true and sleeps
// return at once.
//
// Interface: now(), post(), arm(), cancel(), sleep(), sleepWith(),
//   sleepUntilNudged(), nudge(), stopping() as in EventLoop; sleepWith's
//   work runs before the two hooks below, before the sleep counts as one
//   (sleeping() is false), and also when stopping; it must not run Qt's
//   events itself;
//   setBeforeLongSleep(atLeast, fn)   fn runs first in each sleep of at
//                                     least `atLeast` ms (null: none)
//   setInNextSleep(fn)                fn runs once, first in the next sleep,
//                                     within its time (null: none)
//   sleeping()                        a sleep is on the stack
//   stop()                            the program is ending
//   whenAwake(fn)                     fn runs from Qt's loop once no sleep is
//                                     on the stack, before anything queued
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/EventLoop.h"
#include "platform/WakeLead.h"

namespace isdnta::qt {

class QtEventLoop : public QObject, public EventLoop {
  public:
    QtEventLoop();
    ~QtEventLoop() override;

    Millis now() const override;
    void post(std::function<void()> fn) override;
    AlarmId arm(Millis delay, std::function<void()> fn) override;
    void cancel(AlarmId id) override;
    void sleep(Millis ms) override;
    void sleepWith(Millis ms, const std::function<void()>& first) override;
    void sleepUntilNudged(Millis ms) override;
    void nudge() override;
    bool stopping() const override { return stopping_; }

    void setBeforeLongSleep(Millis atLeast, std::function<void()> fn);
    void setInNextSleep(std::function<void()> fn) { inNextSleep_ = std::move(fn); }
    bool sleeping() const { return depth_ > 0; }
    void stop() { stopping_ = true; }
    void whenAwake(std::function<void()> fn);

    // Qt's events run at most this often during a sleep: often enough for
    // the window manager and a quit signal, rarely enough to cost the
    // transfer nothing measurable.
    static constexpr std::chrono::milliseconds kPumpInterval{25};

  protected:
    void timerEvent(QTimerEvent* event) override;
    void customEvent(QEvent* event) override;

  private:
    using Clock = std::chrono::steady_clock;
    struct Alarm {
        AlarmId id;
        Clock::time_point due;
        std::function<void()> fn;
    };
    struct Posted {
        Clock::time_point at;
        std::function<void()> fn;
    };

    void rest(Millis ms, bool nudgeable, const std::function<void()>& first = nullptr);
    bool waitForNudge(Clock::time_point until);
    void pump();
    void afterSleep();
    void hold(Alarm alarm);
    void runNext();
    void wake();
    bool queued();

    QElapsedTimer clock_;
    AlarmId nextId_ = 1;
    std::map<int, Alarm> byTimer_;    // Qt timer id -> alarm
    std::map<AlarmId, int> timerOf_;  // alarm id -> Qt timer id
    std::deque<Alarm> fired_;         // alarms due, not run yet, in due order
    std::vector<std::function<void()>> whenAwake_;
    Millis longSleep_ = 0;
    std::function<void()> beforeLongSleep_;
    std::function<void()> inNextSleep_;
    int depth_ = 0;  // sleeps on the stack
    Clock::time_point nextPump_{};
    WakeLead wakeLead_;
    bool stopping_ = false;

    std::mutex mutex_;  // posted_ and wakePending_, which other threads touch
    std::deque<Posted> posted_;
    bool wakePending_ = false;

    std::mutex nudgeMutex_;
    std::condition_variable nudgeCv_;
    bool nudged_ = false;
};

}  // namespace isdnta::qt
