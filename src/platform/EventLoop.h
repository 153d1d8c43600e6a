// EventLoop: the main thread's message loop, as the form sees it.
//
// How it works: everything the form does runs on one thread, one event at a
// time. Events are posted functions (received data, user input) and alarms
// (timer countdowns). sleep() blocks that thread: nothing runs meanwhile, and
// whatever fell due runs afterwards in the order it fell due. Two loops stand
// behind this interface: the Qt loop (src/qt) and VirtualLoop, which runs the
// same events in simulated milliseconds for tests.
//
// Interface:
//   now()          milliseconds since the loop was made
//   post(fn)       run fn on the main thread after what is already queued
//                  (with nudge(), the only calls that other threads may make)
//   arm(ms, fn)    one-shot alarm; returns an id for cancel()
//   cancel(id)     forget an alarm that has not fired yet
//   sleep(ms)      block the main thread for ms
//   sleepWith(ms, first)
//                  as sleep(ms), with first() run at its start and within
//                  its time: work that may overlap a pause rather than
//                  lengthen it (first runs also when the sleep does not)
//   sleepUntilNudged(ms)
//                  as sleep(ms), but nudge() may end it early: for waits on
//                  another thread, which says when there may be news
//   nudge()        end the sleepUntilNudged() in progress, or else the next
//                  one, at once (any thread)
//   stopping()     the program is ending (a signal): sleeps return at once,
//                  and a handler inside a blocking step should stop there
#pragma once

#include <cstdint>
#include <functional>

namespace isdnta {

using Millis = std::int64_t;

class EventLoop {
  public:
    using AlarmId = std::uint64_t;

    virtual ~EventLoop() = default;

    virtual Millis now() const = 0;
    virtual void post(std::function<void()> fn) = 0;
    virtual AlarmId arm(Millis delay, std::function<void()> fn) = 0;
    virtual void cancel(AlarmId id) = 0;
    virtual void sleep(Millis ms) = 0;
    // Where work takes no time (virtual time) running it first is the same.
    virtual void sleepWith(Millis ms, const std::function<void()>& first) {
        if (first)
            first();
        sleep(ms);
    }
    // Loops that never block (virtual time) need no nudges.
    virtual void sleepUntilNudged(Millis ms) { sleep(ms); }
    virtual void nudge() {}
    virtual bool stopping() const { return false; }
};

}  // namespace isdnta
