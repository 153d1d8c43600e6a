#include "qt/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include "form/Form.h"
#include "qt/QtEventLoop.h"

namespace isdnta::qt {

MainWindow::MainWindow(TForm1& form)
    : form_(form), views_(form.controls, this), quitSignals_([this](int) { closeOnSignal(); }) {
    fixClientSize();
    form_.closeWindow = [this] {
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    };
    form_.repaint = [this] { repaintForForm(); };
    if (QtEventLoop* loop = qtLoop())
        loop->setBeforeLongSleep(kRepaintInterval, [this] { views_.repaintDirty(); });
}

MainWindow::~MainWindow() {
    form_.closeWindow = nullptr;
    form_.repaint = nullptr;
    if (QtEventLoop* loop = qtLoop()) {
        loop->setBeforeLongSleep(0, nullptr);
        if (inNextSleep_)
            loop->setInNextSleep(nullptr);
    }
}

QtEventLoop* MainWindow::qtLoop() const {
    // Tests run the form on a virtual loop, which never blocks.
    return dynamic_cast<QtEventLoop*>(&form_.loop);
}

void MainWindow::repaintForForm() {
    if (inNextSleep_ || (sinceRepaint_.isValid() && sinceRepaint_.elapsed() < repaintInterval_))
        return;
    QtEventLoop* loop = qtLoop();
    if (!loop) {
        paintChanges();
        return;
    }
    // The form repaints while it blocks, before its next pause (a firmware
    // line's 4 ms): painted inside that pause, it costs the pause nothing.
    inNextSleep_ = true;
    loop->setInNextSleep([this] {
        inNextSleep_ = false;
        paintChanges();
    });
}

void MainWindow::paintChanges() {
    views_.repaintDirty();
    sinceRepaint_.start();
}

void MainWindow::fixClientSize() {
    const auto [w, h] = form_.clientSize();
    setFixedSize(w, h);
}

void MainWindow::showCentered() {
    fixClientSize();
    if (QScreen* s = screen())
        setGeometry(
            QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), s->availableGeometry()));
    show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!form_.destroyed() && !forced_) {
        QtEventLoop* loop = qtLoop();
        // Delivered by a sleep's pass over Qt's events: the handler that
        // sleeps must not find its form gone, nor a question box over it.
        if (loop && loop->sleeping()) {
            closeLater();
            event->ignore();
            return;
        }
        const bool yes = form_.FormCloseQuery();
        // A signal while the question was open closes whatever the answer:
        // its own close() found this one under way and did nothing.
        if (!yes && !forced_) {
            event->ignore();
            return;
        }
    }
    if (!form_.destroyed())
        form_.FormDestroy();
    event->accept();
}

void MainWindow::closeLater() {
    if (closePending_)
        return;
    closePending_ = true;
    // The loop's queue runs it in its turn, once the sleeping handler has
    // returned.
    qtLoop()->post([window = QPointer<MainWindow>(this)] {
        if (!window)
            return;
        window->closePending_ = false;
        window->close();
    });
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    form_.FormResize();
}

void MainWindow::closeOnSignal() {
    forced_ = true;
    QtEventLoop* loop = qtLoop();
    if (loop)
        loop->stop();
    // A message box open at that moment would keep the program alive.
    for (int guard = 0; guard < 8; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == this)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    }
    // Inside a sleep the form's handler is still on the stack: the sleep
    // returns at once, the handler gives up, and the window closes after it.
    if (loop && loop->sleeping()) {
        loop->whenAwake([window = QPointer<MainWindow>(this)] {
            if (window)
                window->close();
        });
        return;
    }
    close();
}

}  // namespace isdnta::qt
