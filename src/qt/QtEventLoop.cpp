#include "qt/QtEventLoop.h"

#include <QThread>
#include <QTimerEvent>
#include <chrono>

namespace isdnta::qt {

QtEventLoop::QtEventLoop() {
    clock_.start();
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

void QtEventLoop::sleep(Millis ms) {
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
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
