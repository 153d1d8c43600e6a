// processEventsUntil: runs Qt's event loop until a condition holds.
//
// How it works: events are processed as they come until pred() is true; a
// timer wakes the wait every 10 ms to look at pred() and the limit, so the
// thread sleeps instead of spinning while a long run goes on. The limit only
// stops a broken test from hanging, no test depends on it.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <functional>

namespace isdnta::qt::test {

inline bool processEventsUntil(const std::function<bool()>& pred, int limitMs = 10000) {
    QDeadlineTimer deadline(limitMs);
    QTimer wake;
    wake.start(10);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace isdnta::qt::test
