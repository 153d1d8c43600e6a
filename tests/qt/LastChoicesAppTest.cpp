// The window remembers: the language, port and file chosen at one start
// come back at the next, from a state folder of this test's own; what the
// command line gives wins, and a garbled file is said once and passed over.
#include <gtest/gtest.h>

#include <QApplication>
#include <fstream>
#include <map>

#include "i18n/Captions.h"
#include "qt/App.h"
#include "support/CapturedStderr.h"
#include "support/ScratchDir.h"

namespace isdnta::qt {
namespace {

// Starts the whole program twice on the same state folder and checks what the second start shows
// in the form. The first App must be destroyed before the second is made, which the inner blocks
// ensure. Both starts get the same variables, so a choice that comes back can only have come
// through the state folder.
constexpr int kDutch = 5;

class LastChoicesApp : public test::ScratchDirTest {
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

TEST_F(LastChoicesApp, AGarbledFileIsSaidOnceAndPassedOver) {
    std::filesystem::create_directories(dir_ + "/state/isdnta");
    // The first line is good and only the second is bad, as ports end at COM8. The language still
    // stays at index 0 below, so one bad line discards the whole file.
    std::ofstream(dir_ + "/state/isdnta/last") << "language=dutch\nport=COM42\n";
    test::CapturedStderr err;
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
    // The capture spans both starts, so the same single line again means that the second start
    // read the rewritten file without complaint.
    EXPECT_EQ(err.text(),
              "isdnta: " + dir_ + "/state/isdnta/last: line 2: not COM1 to COM8; ignored\n");
}

}  // namespace
}  // namespace isdnta::qt
