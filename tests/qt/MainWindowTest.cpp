// The window around the form: fixed size, title, and the ways it closes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <csignal>

#include "ProcessEvents.h"
#include "qt/MainWindow.h"
#include "support/Rig.h"

namespace isdnta::qt {
namespace {

using test::processEventsUntil;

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

}  // namespace
}  // namespace isdnta::qt
