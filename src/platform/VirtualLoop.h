// VirtualLoop: the event loop in simulated time, for tests and benchmarks.
//
// How it works: posts, alarms and sleeps share one queue ordered by due time
// and then by the order they were queued. sleep() only moves the clock; events
// that fell due during it run on the next runFor()/runUntil() call, in order,
// exactly like a blocked main thread catching up. A 12-second time-out costs
// microseconds, so tests can assert timings to the millisecond.
#pragma once

#include <map>
#include <utility>

#include "platform/EventLoop.h"

namespace isdnta {

class VirtualLoop : public EventLoop {
  public:
    Millis now() const override { return now_; }
    void post(std::function<void()> fn) override;
    AlarmId arm(Millis delay, std::function<void()> fn) override;
    void cancel(AlarmId id) override;
    void sleep(Millis ms) override {
        if (!stopping_)
            now_ += ms;
    }
    bool stopping() const override { return stopping_; }
    // As a signal does: the program is ending.
    void setStopping(bool on) { stopping_ = on; }

    // Run every event due up to now() + ms, then leave the clock there.
    void runFor(Millis ms);
    // Run events until pred() holds (checked after each event) or the clock
    // would pass the limit; returns whether pred() held.
    bool runUntil(const std::function<bool()>& pred, Millis limit = 600000);
    // Run one due-or-next event; false when the queue is empty.
    bool step();
    bool idle() const { return queue_.empty(); }

  private:
    struct Key {
        Millis due;
        AlarmId seq;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : seq < o.seq; }
    };
    Millis now_ = 0;
    bool stopping_ = false;
    AlarmId nextSeq_ = 1;
    std::map<Key, std::function<void()>> queue_;
    std::map<AlarmId, Millis> dueOf_;
};

}  // namespace isdnta
