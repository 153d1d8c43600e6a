// The window remembers: the language, port and file chosen at one start
// come back at the next, from a state folder of this test's own; what the
// command line gives wins, and a garbled file is said once and passed over.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <map>

#include "i18n/Captions.h"
#include "qt/App.h"
#include "support/CapturedStderr.h"
#include "support/FileText.h"
#include "support/ScratchDir.h"
#include "support/WhenShown.h"

namespace isdnta::qt {
namespace {

// Starts the whole program twice on the same state folder and checks what the second start shows
// in the form. The first App must be destroyed before the second is made, which the inner blocks
// ensure. Both starts get the same variables, so a choice that comes back can only have come
// through the state folder.
constexpr int kDutch = 5;

class LastChoicesApp : public isdnta::test::ScratchDirTest {
  protected:
    LastChoicesApp() : ScratchDirTest("qt-last") {}

    // No port, no device of the machine, the locale's language English.
    std::unique_ptr<App> start(std::vector<std::string> args) {
        std::map<std::string, std::string> vars = {{"XDG_STATE_HOME", dir_ + "/state"},
                                                   {"XDG_CONFIG_HOME", dir_ + "/config"},
                                                   {"LANG", "en_GB.UTF-8"}};
        // An empty variable leaves its port without a target, and being set it also wins over a
        // settings file.
        for (int n = 1; n <= kPortCount; ++n)
            vars["ISDNTA_COM" + std::to_string(n)] = "";
        // The lookup holds its own copy of vars, so it stays valid after this function returns.
        // Names not in vars fall through to the real environment.
        auto app = std::make_unique<App>(
            std::move(args),
            [vars](const std::string& name) -> std::optional<std::string> {
                const auto it = vars.find(name);
                return it == vars.end() ? processEnvironment(name) : std::optional(it->second);
            },
            [] { return std::vector<SerialDevice>{}; });
        app->start();
        return app;
    }
    std::string firmware() {
        const std::string file = dir_ + "/fw.abs";
        std::ofstream(file) << "S00600004844521B\n";
        return file;
    }
};

TEST_F(LastChoicesApp, TheLanguagePortAndFileChosenComeBack) {
    const std::string file = firmware();
    {
        auto app = start({"AUTOOFF"});
        TForm1& f = app->form();
        // Shows that Dutch is not already the language, so finding it after the second start means
        // something.
        EXPECT_EQ(f.Language.ItemIndex(), 0);
        f.Language.userSelect(kDutch);
        f.ComPort.userEdit("COM4");
        f.Edit1.userEdit(file);
    }
    auto app = start({"AUTOOFF"});
    TForm1& f = app->form();
    EXPECT_EQ(f.Language.ItemIndex(), kDutch);
    // The caption proves that the language was applied to the form, not just selected in the list.
    EXPECT_EQ(f.Label1.Text(), captionSet(LangSet::Dutch).label1);
    EXPECT_EQ(f.ComPort.Text(), "COM4");
    EXPECT_EQ(f.Edit1.Text(), file);
}

TEST_F(LastChoicesApp, WhatTheCommandLineGivesWins) {
    // Both files exist, so the outcome rests on which source wins and not on a missing file.
    const std::string file = firmware(), other = dir_ + "/other.abs";
    std::ofstream(other) << "S00600004844521B\n";
    {
        auto app = start({"AUTOOFF"});
        app->form().Language.userSelect(kDutch);
        app->form().Edit1.userEdit(file);
    }
    auto app = start({"AUTOOFF", "CHINESE", "FILE=" + other});
    // Index 0 is what a fresh start shows too; here it means that the stored Dutch was not taken.
    EXPECT_EQ(app->form().Language.ItemIndex(), 0);
    EXPECT_EQ(app->form().Edit1.Text(), other);
}

// The file field's last value comes back however it got there: given with
// FILE= (which still wins for its own run), typed into the window's field,
// or chosen in its file dialog.
TEST_F(LastChoicesApp, TheFileComesBackHoweverItGotIntoTheField) {
    const std::string given = firmware(), other = dir_ + "/other.abs", typed = dir_ + "/typed",
                      chosen = dir_ + "/chosen.s37";
    for (const std::string& f : {other, typed, chosen})
        std::ofstream(f) << "S00600004844521B\n";
    start({"AUTOOFF", "FILE=" + given}).reset();
    EXPECT_EQ(start({"AUTOOFF"})->form().Edit1.Text(), given);
    // FILE= wins over memory for its run, and is then remembered itself.
    EXPECT_EQ(start({"AUTOOFF", "FILE=" + other})->form().Edit1.Text(), other);
    {
        auto app = start({"AUTOOFF"});
        EXPECT_EQ(app->form().Edit1.Text(), other);
        auto* edit = qobject_cast<QLineEdit*>(app->window().views().widget("Edit1"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(typed));
        EXPECT_EQ(app->form().Edit1.Text(), typed);
    }
    {
        auto app = start({"AUTOOFF"});
        EXPECT_EQ(app->form().Edit1.Text(), typed);
        test::whenShown<QFileDialog>([&](QFileDialog* d) {
            // As a user types it into the name box, and clicks Open.
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(chosen));
            d->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Open)->click();
        });
        QTest::mouseClick(app->window().views().widget("SpeedButton2"), Qt::LeftButton);
        EXPECT_EQ(app->form().Edit1.Text(), chosen);
    }
    EXPECT_EQ(start({"AUTOOFF"})->form().Edit1.Text(), chosen);
}

TEST_F(LastChoicesApp, AGarbledFileIsSaidOnceAndPassedOver) {
    std::filesystem::create_directories(dir_ + "/state/isdnta");
    std::ofstream(dir_ + "/state/isdnta/last") << "language=dutch\nport=COM42\n";
    isdnta::test::CapturedStderr err;
    {
        auto app = start({"AUTOOFF"});
        EXPECT_EQ(app->form().Language.ItemIndex(), 0);
        EXPECT_EQ(err.text(),
                  "isdnta: " + dir_ + "/state/isdnta/last: line 2: not COM1 to COM8; ignored\n");
        // The next choice replaces it whole.
        app->form().Language.userSelect(kDutch);
    }
    auto app = start({"AUTOOFF"});
    EXPECT_EQ(app->form().Language.ItemIndex(), kDutch);
    EXPECT_EQ(err.text(),
              "isdnta: " + dir_ + "/state/isdnta/last: line 2: not COM1 to COM8; ignored\n");
}

// A remembered file that is there but is no firmware file the window could
// read is named once and forgotten: the next choice writes the memory
// without it. One that is gone is passed over without a word and kept.
TEST_F(LastChoicesApp, ARememberedFileThatCannotBeUsedIsSaidOnceAndForgotten) {
    const std::string fifo = dir_ + "/fw.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string last = dir_ + "/state/isdnta/last";
    const struct {
        std::string file;
        std::string said;  // empty: nothing, and the line stays
    } cases[] = {
        {fifo, "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {"/proc/self/mem", "cannot be read: Input/output error"},
        {dir_, "not a regular file"},
        {dir_ + "/gone.abs", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::create_directories(dir_ + "/state/isdnta");
        std::ofstream(last) << "port=COM2\nfile=" << c.file << "\n";
        isdnta::test::CapturedStderr err;
        {
            auto app = start({"AUTOOFF"});
            EXPECT_EQ(app->form().Edit1.Text(), "");
            EXPECT_EQ(err.text(), c.said.empty() ? ""
                                                 : "isdnta: the remembered file " + c.file + ": " +
                                                       c.said + "; ignored\n");
            app->form().Language.userSelect(kDutch);
        }
        const bool kept =
            isdnta::test::fileText(last).find("\nfile=" + c.file + "\n") != std::string::npos;
        EXPECT_EQ(kept, c.said.empty()) << isdnta::test::fileText(last);
        EXPECT_NE(isdnta::test::fileText(last).find("\nport=COM2\n"), std::string::npos)
            << isdnta::test::fileText(last);
    }
}

}  // namespace
}  // namespace isdnta::qt
