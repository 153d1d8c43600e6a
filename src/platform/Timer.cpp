#include "platform/Timer.h"

#include <utility>

namespace isdnta {

Timer::Timer(EventLoop& loop, std::string name, Millis interval, bool enabled)
    : loop_(loop), name_(std::move(name)), interval_(interval), enabled_(enabled) {
    restart();
}

Timer::~Timer() {
    if (alarm_ != 0)
        loop_.cancel(alarm_);
}

void Timer::setInterval(Millis ms) {
    if (ms == interval_)
        return;
    interval_ = ms;
    restart();
}

void Timer::setEnabled(bool on) {
    if (on == enabled_)
        return;
    enabled_ = on;
    restart();
}

void Timer::setOnTimer(std::string handlerName, std::function<void()> fn) {
    handlerName_ = std::move(handlerName);
    onTimer_ = std::move(fn);
    restart();
}

void Timer::restart() {
    if (alarm_ != 0) {
        loop_.cancel(alarm_);
        alarm_ = 0;
    }
    // An interval of 0 stops a timer, as in the window library.
    if (enabled_ && interval_ > 0) {
        alarm_ = loop_.arm(interval_, [this] { fire(); });
        due_ = loop_.now() + interval_;
    }
}

void Timer::fire() {
    alarm_ = loop_.arm(interval_, [this] { fire(); });
    due_ = loop_.now() + interval_;
    if (onTimer_) {
        // The handler may replace itself; keep the callable alive while it runs.
        auto fn = onTimer_;
        fn();
    }
}

}  // namespace isdnta
