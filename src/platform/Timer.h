// Timer: the form's periodic timer, with the window library's rules.
//
// How it works: a running timer holds one alarm on the EventLoop; each time it
// fires, the next countdown is armed before the handler runs. The rules that
// the form relies on:
//   - a different interval on a running timer restarts its countdown;
//     the same interval changes nothing;
//   - enabling a running timer changes nothing; enabling a stopped one starts
//     a fresh countdown;
//   - assigning a handler to a running timer restarts its countdown;
//   - a stopped timer's new interval is only stored.
// The handler carries a name so that tests and the trace can tell which of
// the form's handlers a timer holds.
#pragma once

#include <functional>
#include <string>

#include "platform/EventLoop.h"

namespace isdnta {

class Timer {
  public:
    Timer(EventLoop& loop, std::string name, Millis interval, bool enabled);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    Millis Interval() const { return interval_; }
    // When a running timer fires next, on the loop's clock.
    Millis dueAt() const { return due_; }
    bool Enabled() const { return enabled_; }
    const std::string& HandlerName() const { return handlerName_; }
    const std::string& Name() const { return name_; }

    void setInterval(Millis ms);
    void setEnabled(bool on);
    void setOnTimer(std::string handlerName, std::function<void()> fn);

  private:
    void restart();
    void fire();

    EventLoop& loop_;
    std::string name_;
    Millis interval_;
    bool enabled_;
    std::string handlerName_;
    std::function<void()> onTimer_;
    EventLoop::AlarmId alarm_ = 0;
    Millis due_ = 0;
};

}  // namespace isdnta
