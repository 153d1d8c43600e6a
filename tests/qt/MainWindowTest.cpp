// The window around the form: fixed size, title, and the ways it closes:
// asked during a run, never under a handler that sleeps, and on a signal
// without asking, also from inside a sleep or the question.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string_view>
#include <vector>

#include "platform/System.h"
#include "qt/MainWindow.h"
#include "qt/QtEventLoop.h"
#include "sim/SimPort.h"
#include "support/PaintCounter.h"
#include "support/ProcessEvents.h"
#include "support/Rig.h"
#include "support/SRecords.h"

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

// The form and its window on the Qt loop, as in the program.
class MainWindowOnQtLoopTest : public testing::Test {
  protected:
    QtEventLoop loop;
    sim::SimPorts ports{loop};
    NoDialogs dialogs;
    PosixSystem system;
    TForm1 form{loop, ports, dialogs, system, {"AUTOOFF"}};
    MainWindow window{form};
};

// A change held back shows before the thread blocks for long; the short
// pauses of the firmware lines paint it only now and then, however often it
// changes.
TEST_F(MainWindowOnQtLoopTest, WhatChangedIsPaintedInSleepsButNotInEveryShortOne) {
    window.setRepaintInterval(kNever);
    window.showCentered();
    PaintCounter paints(window);
    startCounting(window, paints);
    const QWidget* status = window.views().widget("Panel14");
    form.repaint();
    loop.sleep(4);
    paints.reset();
    form.Panel14.setText("line 2");
    form.repaint();
    loop.sleep(MainWindow::kRepaintInterval);
    EXPECT_GE(paints.of(status), 1);

    paints.reset();
    const auto start = std::chrono::steady_clock::now();
    for (int line = 0; line < 40; ++line) {
        form.Panel14.setText("line " + std::to_string(line));
        form.repaint();
        loop.sleep(4);
    }
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(paints.of(status), 1);
    EXPECT_LE(paints.of(status), took / QtEventLoop::kPumpInterval + 2);
}

// On the Qt loop the form's repaint does not paint between a firmware line
// and its pause, which it would lengthen, but first thing in that pause.
TEST_F(MainWindowOnQtLoopTest, TheFormsRepaintPaintsInsideTheNextSleep) {
    window.setRepaintInterval(0);
    window.showCentered();
    PaintCounter paints(window);
    startCounting(window, paints);
    const QWidget* status = window.views().widget("Panel14");
    form.Panel14.setText("line 1");
    form.repaint();
    EXPECT_EQ(paints.of(status), 0);
    loop.sleep(4);
    EXPECT_GE(paints.of(status), 1);
}

// The window's work for each firmware line (status line, gauge, repaint) is
// done within the pause before the next line, on the real loop with the
// window shown; that pause still counts from the previous line's CR, so the
// adapter has 4 ms or more between lines.
TEST_F(MainWindowOnQtLoopTest, EachFirmwareLineFollowsTheLastOnesCrBy4MsOrMore) {
    using Clock = std::chrono::steady_clock;
    constexpr int kRecords = 60;
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("fw.abs")).toStdString();
    ASSERT_TRUE(dir.isValid());
    std::ofstream(file, std::ios::binary)
        << isdnta::test::srecordFile(isdnta::test::testImage(kRecords * 16), 16);
    // An adapter that takes the lines as firmware, not as commands it refuses.
    sim::AdapterOptions o;
    o.upgradeStart = sim::AdapterOptions::UpgradeStart::Dollar;
    ports.add(1, o);
    window.setRepaintInterval(0);
    window.showCentered();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    form.Comm1.setPort(1);
    ASSERT_TRUE(form.Comm1.CommOpen());
    form.Comm1.CommWrite("ATUPG\r", 6);

    std::vector<Clock::time_point> firstByte, cr;
    form.Comm1.addObserver([&](PortEvent e, int, std::string_view bytes) {
        if (e != PortEvent::Tx)
            return;
        if (bytes == "\r") {
            cr.push_back(Clock::now());
            // The last line is what matters, not the 3 s after it.
            if (cr.size() == static_cast<std::size_t>(form.Progress.Max()) + 1)
                loop.stop();
        } else {
            firstByte.push_back(Clock::now());
        }
    });
    EXPECT_EQ(form.Send2File(file, 1), TForm1::Transfer::Stopped);
    ASSERT_EQ(cr.size(), firstByte.size());
    ASSERT_GT(cr.size(), std::size_t{kRecords});
    for (std::size_t k = 1; k < cr.size(); ++k)
        EXPECT_GE(firstByte[k] - cr[k - 1], std::chrono::milliseconds(4)) << "line " << k + 1;
}

// A run going: the form asks before the window closes.
class MainWindowInARunTest : public MainWindowTest {
  protected:
    MainWindowInARunTest() {
        rig.system.put("fw.abs", isdnta::test::srecordFile(isdnta::test::testImage(64)));
        form.Edit1.setText("fw.abs");
        form.ComPort.setText("COM1");
        form.UPGRADEClick();
    }
};

TEST_F(MainWindowInARunTest, CloseBoxAsksAndNoKeepsTheRunYesCloses) {
    ASSERT_TRUE(form.upgradeRunning());
    rig.dialogs.answers = {false, true};
    EXPECT_FALSE(window.close());
    ASSERT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_EQ(rig.dialogs.shown[0].kind, DialogKind::Question);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(form.destroyed());
    EXPECT_TRUE(form.Timer1.Enabled()) << "the run goes on";

    EXPECT_TRUE(window.close());
    EXPECT_EQ(rig.dialogs.shown.size(), 2u);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(form.destroyed());
}

TEST_F(MainWindowInARunTest, ASignalWhileTheQuestionIsOpenClosesWhateverTheAnswer) {
    rig.dialogs.answers = {false};
    rig.dialogs.onShow = [] {
        std::raise(SIGTERM);
        // The question's own loop hears the signal.
        QCoreApplication::processEvents();
    };
    window.close();
    EXPECT_EQ(rig.dialogs.shown.size(), 1u);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(form.destroyed());
}

// The form's handlers sleep on the Qt loop, which serves the window meanwhile.
class MainWindowSleepingTest : public ::testing::Test {
  protected:
    MainWindowSleepingTest()
        : ports(loop), form(loop, ports, dialogs, system, {"AUTOOFF"}), window(form) {
        window.showCentered();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QtEventLoop loop;
    sim::SimPorts ports;
    NoDialogs dialogs;
    PosixSystem system;
    TForm1 form;
    MainWindow window;
};

TEST_F(MainWindowSleepingTest, ACloseInASleepWaitsUntilTheHandlerHasReturned) {
    bool intact = false;
    loop.post([&] {
        QTimer::singleShot(10, &window, [&] { window.close(); });
        form.closeWindow();
        loop.sleep(100);
        intact = window.isVisible() && !form.destroyed();
    });
    ASSERT_TRUE(processEventsUntil([&] { return !window.isVisible(); }));
    EXPECT_TRUE(intact) << "closed under the sleeping handler";
    EXPECT_TRUE(form.destroyed());
}

TEST_F(MainWindowSleepingTest, ASignalInASleepCutsItShortAndClosesAfterTheHandler) {
    std::chrono::steady_clock::duration slept{};
    bool intact = false;
    loop.post([&] {
        QTimer::singleShot(10, [] { std::raise(SIGTERM); });
        const auto start = std::chrono::steady_clock::now();
        loop.sleep(5000);
        slept = std::chrono::steady_clock::now() - start;
        intact = window.isVisible() && !form.destroyed();
        loop.sleep(1000);  // the handler does not know yet: this returns at once too
    });
    ASSERT_TRUE(processEventsUntil([&] { return !window.isVisible(); }, 3000));
    EXPECT_LT(slept, std::chrono::seconds(1));
    EXPECT_TRUE(intact) << "destroyed under the sleeping handler";
    EXPECT_TRUE(form.destroyed());
    EXPECT_TRUE(loop.stopping());
}

}  // namespace
}  // namespace isdnta::qt
