// closeMidRun: a window test that has seen what it is for ends the program in
// the middle of the upgrade run, as a user does: the close box, and Yes to
// the question. It checks that the run ends as an interrupted one does: the
// question asked once, the form's note that the program is ending, then
// nothing more sent, the port closed, the form gone with its window.
//
// How it works: the window's close goes through the window system; while a
// handler sleeps the window waits until it has returned, so the wait is for
// the form's end. A question box is answered Yes by whenShown().
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QWindow>
#include <string>

#include "qt/App.h"
#include "support/ProcessEvents.h"
#include "support/Texts.h"
#include "support/TraceLog.h"
#include "support/WhenShown.h"

namespace isdnta::test {

// `port` is the run's ("COM1"), `traceFile` the App's trace.
inline void closeMidRun(qt::App& app, const std::string& port, const std::string& traceFile) {
    TForm1& form = app.form();
    qt::MainWindow& window = app.window();
    ASSERT_TRUE(form.upgradeRunning()) << "no run to end: " << form.Panel14.Text();
    bool question = false;
    qt::test::whenShown<QMessageBox>([&](QMessageBox* box) {
        question = box->icon() == QMessageBox::Question &&
                   box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
        box->button(QMessageBox::Yes)->click();
    });
    window.windowHandle()->close();
    ASSERT_TRUE(qt::test::processEventsUntil([&] { return form.destroyed(); }, 30000))
        << "the window did not close: " << form.Panel14.Text();
    EXPECT_TRUE(question) << "no Yes/No question";
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(form.upgradeRunning());
    EXPECT_FALSE(form.Comm1.isOpen());

    TraceLog trace(traceFile);
    ASSERT_TRUE(trace.read()) << "not JSON: " << trace.badLine();
    using T = TraceLog;
    const T::Check ending{"the note that the program is ending", [&](const QJsonObject& o) {
                              return T::text(o, "port") == port && T::text(o, "event") == "note" &&
                                     T::text(o, "text").ends_with(": the program is ending");
                          }};
    EXPECT_EQ(trace.inOrder({T::dialog("question", english(msg::QuitQuestion)), ending,
                             T::port(port, "close")}),
              "")
        << trace.tail();
    // Nothing goes out, and the port is not opened again, once it is over.
    const auto& lines = trace.lines();
    std::size_t at = lines.size();
    while (at > 0 && !ending.matches(lines[at - 1]))
        --at;
    for (; at < lines.size(); ++at) {
        const std::string e = T::text(lines[at], "event");
        EXPECT_TRUE(e != "tx" && e != "open") << "after the end: " << e << "\n" << trace.tail();
    }
    EXPECT_NE(trace.lastValue("Panel14", "Caption").value_or(""), english(msg::UpgradeDone))
        << trace.tail();
}

}  // namespace isdnta::test
