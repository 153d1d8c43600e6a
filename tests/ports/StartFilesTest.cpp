// The files the program opens at its start that are not what they should be:
// a trace that is a FIFO nobody reads, a settings file that is no regular
// file. The start goes on at once without them, each said in one line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ports/UserSettings.h"
#include "qt/App.h"
#include "support/CapturedStderr.h"
#include "support/Fifo.h"
#include "support/ScratchDir.h"

namespace isdnta::qt {
namespace {

using test::CapturedStderr;

class StartFilesTest : public test::ScratchDirTest {
  protected:
    StartFilesTest() : ScratchDirTest("start") {}

    EnvLookup env() const {
        return [vars = vars_](const std::string& n) -> std::optional<std::string> {
            const auto it = vars.find(n);
            return it == vars.end() ? std::nullopt : std::optional(it->second);
        };
    }

    std::map<std::string, std::string> vars_;
};

TEST_F(StartFilesTest, ATraceFifoNobodyReadsIsSaidAndGivesNoTrace) {
    const std::string fifo = dir_ + "/trace";
    ASSERT_TRUE(test::makeFifo(fifo));
    vars_["ISDNTA_TRACE"] = fifo;
    CapturedStderr err;
    std::unique_ptr<App::TraceFile> trace;
    ASSERT_TRUE(
        test::returnsPromptly(fifo, [&] { trace = std::make_unique<App::TraceFile>(env()); }));
    EXPECT_EQ(trace->file, nullptr);
    EXPECT_EQ(err.text(), "isdnta: " + fifo + ": No such device or address\n");
}

// Read by another program, the FIFO is the trace, and it blocks as a file
// does: nothing is lost to a reader that is slow.
TEST_F(StartFilesTest, ATraceFifoWithAReaderIsTheTrace) {
    const std::string fifo = dir_ + "/trace";
    ASSERT_TRUE(test::makeFifo(fifo));
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    vars_["ISDNTA_TRACE"] = fifo;
    CapturedStderr err;
    App::TraceFile trace(env());
    ASSERT_NE(trace.file, nullptr);
    const int fd = ::fileno(trace.file);
    EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    ASSERT_GE(std::fputs("{\"t\":0}\n", trace.file), 0);
    ASSERT_EQ(std::fflush(trace.file), 0);
    pollfd p{reader, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    char buf[64] = {};
    EXPECT_EQ(::read(reader, buf, sizeof buf - 1), 8);
    EXPECT_STREQ(buf, "{\"t\":0}\n");
    EXPECT_EQ(err.text(), "");
    ::close(reader);
}

struct SettingsCase {
    const char* name;
    const char* kind;  // how the file is made
    std::string said;  // after "<path>: "; empty: the file is read
};

class StartFilesUnusableSettingsFile : public StartFilesTest,
                                       public ::testing::WithParamInterface<SettingsCase> {};

// QSettings would wait for a writer on a FIFO: the file is not read unless
// it is a regular file (or a link to one), and the settings are empty.
TEST_P(StartFilesUnusableSettingsFile, IsNamedOnceAndNotRead) {
    const SettingsCase& c = GetParam();
    vars_["HOME"] = dir_;
    const std::string path = userSettingsPath(env());
    std::filesystem::create_directories(dir_ + "/.config/isdnta");
    const std::string kind = c.kind;
    if (kind == "fifo") {
        ASSERT_TRUE(test::makeFifo(path));
    } else if (kind == "directory") {
        std::filesystem::create_directory(path);
    } else if (kind == "link") {
        std::ofstream(dir_ + "/real.conf") << "[ports]\nCOM2=sim\n";
        std::filesystem::create_symlink(dir_ + "/real.conf", path);
    }

    UserSettings s;
    ASSERT_TRUE(test::returnsPromptly(path, [&] { s = readUserSettings(path, env()); }));
    if (c.said.empty()) {
        EXPECT_EQ(s.errors, std::vector<std::string>{});
        EXPECT_EQ(s.ports, (std::map<int, std::string>{{2, "sim"}}));
    } else {
        EXPECT_EQ(s.errors, std::vector<std::string>{path + ": " + c.said});
        EXPECT_EQ(s.ports, (std::map<int, std::string>{}));
        EXPECT_EQ(s.logFile, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, StartFilesUnusableSettingsFile,
    ::testing::Values(SettingsCase{"Fifo", "fifo", "a FIFO, not a regular file; not used"},
                      SettingsCase{"Directory", "directory",
                                   "a directory, not a regular file; not used"},
                      SettingsCase{"LinkToARegularFileIsRead", "link", ""}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace isdnta::qt
