// whenShown: answers a modal dialog that the code under test opens.
//
// How it works: a dialog's exec() runs a nested event loop, so the test
// cannot act after the call that opens it; a timer polls the top-level
// widgets every 10 ms instead and runs `answer` on the first visible dialog
// of type D, once. A dialog that `answer` leaves open fails the test and is
// rejected, so the test goes on.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>

namespace isdnta::qt::test {

template <typename D>
void whenShown(const std::function<void(D*)>& answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<D*>(w);
            if (d && d->isVisible()) {
                poll->stop();
                answer(d);
                poll->deleteLater();
                if (d->isVisible()) {
                    ADD_FAILURE() << "the dialog is still open";
                    static_cast<QDialog*>(d)->done(QDialog::Rejected);
                }
                return;
            }
        }
    });
    poll->start(10);
}

}  // namespace isdnta::qt::test
