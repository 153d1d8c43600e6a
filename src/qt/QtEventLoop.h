// QtEventLoop: the form's EventLoop on Qt's event loop.
//
// How it works: post() queues a call on this object with a queued
// connection, which Qt delivers on the main thread in the order posted, from
// whatever thread posted it. Alarms are precise one-shot Qt timers on this
// object, kept in a map so they can be cancelled; Qt fires timers that fall
// due together in the order they fall due. sleep() blocks the main thread
// until its deadline, to within some microseconds; whatever fell due
// meanwhile runs when the loop is next entered. Before a long sleep it runs
// the hook set for that, within the sleep's time.
//
// Interface: now(), post(), arm(), cancel(), sleep() as in EventLoop;
//   setBeforeLongSleep(atLeast, fn)   fn runs first in each sleep of at
//                                     least `atLeast` ms (null: none)
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <map>

#include "platform/EventLoop.h"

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

    void setBeforeLongSleep(Millis atLeast, std::function<void()> fn);

  protected:
    void timerEvent(QTimerEvent* event) override;

  private:
    struct Alarm {
        AlarmId id;
        std::function<void()> fn;
    };
    QElapsedTimer clock_;
    AlarmId nextId_ = 1;
    std::map<int, Alarm> byTimer_;    // Qt timer id -> alarm
    std::map<AlarmId, int> timerOf_;  // alarm id -> Qt timer id
    Millis longSleep_ = 0;
    std::function<void()> beforeLongSleep_;
};

}  // namespace isdnta::qt
