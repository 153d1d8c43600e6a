// The window around the form: fixed size, title, and the ways it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <csignal>

#include "PaintCounter.h"
#include "ProcessEvents.h"
#include "platform/System.h"
#include "qt/MainWindow.h"
#include "qt/QtEventLoop.h"
#include "sim/SimPort.h"
#include "support/Rig.h"

namespace isdnta::qt {
namespace {

using test::PaintCounter;
using test::processEventsUntil;

constexpr Millis kNever = 3600 * 1000;

// Paint counts of the window, from after its first paint.
void startCounting(MainWindow& window, PaintCounter& paints) {
    EXPECT_TRUE(processEventsUntil([&] { return paints.of(&window) > 0; }));
    paints.reset();
}

class MainWindowTest : public ::testing::Test {
  protected:
    MainWindowTest() : form(rig.start()), window(form) { window.showCentered(); }

    isdnta::test::Rig rig;
    TForm1& form;
    MainWindow window;
};

TEST_F(MainWindowTest, ClientSizeIsTheFormsAndCannotChange) {
    const QSize size(form.state.FormWidth, form.state.FormHeight);
    EXPECT_EQ(size, QSize(503, 396));
    EXPECT_EQ(window.size(), size);
    window.resize(800, 600);
    EXPECT_EQ(window.size(), size);
    EXPECT_EQ(window.minimumSize(), size);
    EXPECT_EQ(window.maximumSize(), size);
    EXPECT_EQ(window.windowTitle().toStdString(), form.Form1.Text());
}

TEST_F(MainWindowTest, FormAskingToCloseClosesAfterItsHandlerAndDestroysOnce) {
    form.closeWindow();
    // Queued: the handler that asked finishes first.
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(form.destroyed());
    EXPECT_TRUE(processEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(form.destroyed());
    window.close();  // a second close must not run FormDestroy again
    EXPECT_TRUE(form.destroyed());
}

TEST_F(MainWindowTest, SigtermClosesTheWindowEvenUnderAMessageBox) {
    QMessageBox* box = new QMessageBox(QMessageBox::Warning, "t", "busy", QMessageBox::Ok, &window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    // Only against a hang: the signal itself must dismiss the box.
    bool stuck = false;
    QTimer::singleShot(10000, box, [&] {
        stuck = true;
        box->done(0);
    });
    box->exec();
    EXPECT_FALSE(stuck);
    EXPECT_TRUE(processEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(form.destroyed());
}

TEST_F(MainWindowTest, SigintClosesTheWindowLikeItsCloseBox) {
    std::raise(SIGINT);
    EXPECT_TRUE(processEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(form.destroyed());
}

TEST_F(MainWindowTest, FormRepaintsAtMostOncePerInterval) {
    PaintCounter paints(window);
    startCounting(window, paints);
    const QWidget* status = window.views().widget("Panel14");
    window.setRepaintInterval(kNever);
    form.Panel14.setText("line 1");
    form.repaint();  // the first one is never held back
    const int once = paints.of(status);
    EXPECT_GE(once, 1);
    form.Panel14.setText("line 2");
    form.repaint();
    EXPECT_EQ(paints.of(status), once) << "held back within the interval";

    window.setRepaintInterval(0);
    form.Panel14.setText("line 3");
    form.repaint();
    EXPECT_GT(paints.of(status), once);
}

struct NoDialogs : Dialogs {
    void message(DialogKind, const std::string&) override {}
    bool ask(const std::string&) override { return false; }
    std::optional<std::string> openFile(const OpenFileRequest&) override { return std::nullopt; }
};

// On the Qt loop, as in the program: a change held back shows before the
// thread blocks for long, not before each short pause.
TEST(MainWindowOnQtLoopTest, WhatChangedIsPaintedBeforeALongSleep) {
    QtEventLoop loop;
    sim::SimPorts ports(loop);
    NoDialogs dialogs;
    PosixSystem system;
    TForm1 form(loop, ports, dialogs, system, {"AUTOOFF"});
    MainWindow window(form);
    window.setRepaintInterval(kNever);
    window.showCentered();
    PaintCounter paints(window);
    startCounting(window, paints);
    const QWidget* status = window.views().widget("Panel14");
    form.repaint();
    form.Panel14.setText("line 2");
    form.repaint();
    loop.sleep(4);
    EXPECT_EQ(paints.of(status), 0);
    loop.sleep(MainWindow::kRepaintInterval);
    EXPECT_EQ(paints.of(status), 1);
}

}  // namespace
}  // namespace isdnta::qt
