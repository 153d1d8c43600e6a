// processEventsUntil: runs Qt's event loop until a condition holds.
//
// How it works: events are processed in short rounds until pred() is true;
// the limit only stops a broken test from hanging, no test depends on it.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

namespace isdnta::qt::test {

inline bool processEventsUntil(const std::function<bool()>& pred, int limitMs = 10000) {
    QDeadlineTimer deadline(limitMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

}  // namespace isdnta::qt::test
