// The tests' environment keeps the user's own out: ctest starts this program
// with HOME, XDG_CONFIG_HOME, ISDNTA_* and LANGUAGE pointing at a "user's"
// folder in the build tree, which holds a settings file with ports and a
// session log. Nothing of it may reach the test's process, the window built
// in it or the program it starts.
#include <gtest/gtest.h>
#include <signal.h>

#include <QStandardPaths>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "ports/UserSettings.h"
#include "qt/App.h"
#include "support/ChildProcess.h"
#include "support/ScratchDir.h"
#include "support/TestEnvironment.h"
#include "support/TraceLog.h"

extern char** environ;

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;

const std::string kUserHome = ISDNTA_USER_HOME;

bool under(const std::string& path, const std::string& folder) {
    return path.rfind(folder + "/", 0) == 0;
}

class Hermetic : public ScratchDirTest {
  protected:
    Hermetic() : ScratchDirTest("hermetic") {}

    void SetUp() override {
        if (homeBeforeTests() != kUserHome)
            GTEST_SKIP() << "run through ctest, which gives HOME=" << kUserHome;
        ScratchDirTest::SetUp();
        // The user's settings: an emulated adapter on COM1 and a session log.
        std::filesystem::create_directories(kUserHome + "/.config/isdnta");
        std::ofstream(kUserHome + "/.config/isdnta/isdnta.conf")
            << "[ports]\nCOM1=sim,delay=71\n[log]\nfile=" << kUserHome << "/session.log\n";
        for (const char* leftover : {"/session.log", "/env-session.log", "/trace.jsonl"})
            std::filesystem::remove(kUserHome + leftover);
    }

    // Nothing the user's environment names was written.
    void expectUserFilesUntouched() {
        for (const char* file : {"/session.log", "/env-session.log", "/trace.jsonl"})
            EXPECT_FALSE(std::filesystem::exists(kUserHome + file)) << file;
    }
};

TEST_F(Hermetic, TheTestsProcessHasNothingOfTheUsers) {
    EXPECT_EQ(std::getenv("HOME"), testHome());
    for (char** e = environ; *e; ++e)
        EXPECT_NE(std::string(*e).rfind("ISDNTA_", 0), 0u) << *e;
    EXPECT_EQ(std::getenv("LANGUAGE"), nullptr);
    EXPECT_STREQ(std::getenv("LANG"), "C.UTF-8");
    EXPECT_PRED2(under, qt::userSettingsPath(qt::processEnvironment), testHome());
    const qt::UserSettings settings =
        qt::readUserSettings(qt::userSettingsPath(qt::processEnvironment), qt::processEnvironment);
    EXPECT_TRUE(settings.ports.empty());
    EXPECT_FALSE(qt::sessionLogPath(qt::processEnvironment, settings).has_value());
    for (auto where : {QStandardPaths::ConfigLocation, QStandardPaths::GenericDataLocation,
                       QStandardPaths::CacheLocation, QStandardPaths::HomeLocation})
        EXPECT_PRED2(under, QStandardPaths::writableLocation(where).toStdString() + "/",
                     testHome());
}

// The window built as the end-to-end tests build it, and the real program:
// the ports are the test's alone, and no log of the user's is written.
TEST_F(Hermetic, TheWindowAndTheProgramReadOnlyTheTestsPorts) {
    {
        qt::App app({"AUTOOFF"}, [this](const std::string& name) -> std::optional<std::string> {
            if (name == "ISDNTA_TRACE")
                return dir_ + "/window.jsonl";
            return qt::processEnvironment(name);
        });
        app.start();
        EXPECT_EQ(app.form().ComPort.Hint().find("delay=71"), std::string::npos)
            << app.form().ComPort.Hint();
    }

    const std::string traceFile = dir_ + "/trace.jsonl";
    ChildProcess program({ISDNTA_BIN, "AUTOOFF"},
                         {{"QT_QPA_PLATFORM", "offscreen"},
                          {"ISDNTA_TRACE", traceFile},
                          {"ISDNTA_COM3", "sim,delay=33"}},
                         {false, dir_});
    ASSERT_TRUE(program.started());
    TraceLog trace(traceFile);
    const auto end = std::chrono::steady_clock::now() + 30s;
    std::optional<std::string> hint;
    while (!hint && std::chrono::steady_clock::now() < end && !program.waitExit(0ms)) {
        if (trace.read())
            hint = trace.lastValue("ComPort", "Hint");
        std::this_thread::sleep_for(50ms);
    }
    program.signal(SIGTERM);
    EXPECT_EQ(program.waitExit(10s), 0);
    ASSERT_TRUE(hint.has_value()) << trace.tail();
    EXPECT_NE(hint->find("delay=33"), std::string::npos) << *hint;  // the test's own port
    EXPECT_EQ(hint->find("delay=71"), std::string::npos) << *hint;  // the user's file
    EXPECT_EQ(hint->find("delay=72"), std::string::npos) << *hint;  // the user's ISDNTA_COM2
    expectUserFilesUntouched();
}

}  // namespace
}  // namespace isdnta::test
