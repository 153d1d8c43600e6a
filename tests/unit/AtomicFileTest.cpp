// A file written whole or not at all: the old text stays until the new one
// is on the disk, for the owner alone, a link there replaced and what it
// led to untouched, and no temporary file left after a failure.
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ScratchDir.h"

namespace isdnta {
namespace {

class AtomicFile : public test::ScratchDirTest {
  protected:
    AtomicFile() : ScratchDirTest("atomic") {}

    std::string written(const std::string& name, const std::string& text, mode_t mode = 0644) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
        return path;
    }
    static std::string text(const std::string& path) {
        std::ifstream in(path);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static unsigned mode(const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir_))
            out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

TEST_F(AtomicFile, ReplacesTheFileForItsOwnerAlone) {
    const std::string path = written("state", "old\n", 0644);
    std::string where;
    ASSERT_EQ(writeFileWhole(path, std::string(200000, 'n'), &where), 0);
    EXPECT_EQ(text(path), std::string(200000, 'n'));
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(names(), std::vector<std::string>{"state"});

    // A name without a folder goes beside it in the current one.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    EXPECT_EQ(writeFileWhole("state", "here\n"), 0);
    std::filesystem::current_path(cwd);
    EXPECT_EQ(text(path), "here\n");
    EXPECT_EQ(names(), std::vector<std::string>{"state"});
}

TEST_F(AtomicFile, ALinkThereIsReplacedAndWhatItLedToLeftAlone) {
    const std::string victim = written("victim", "precious\n");
    const std::string path = dir_ + "/state";
    ASSERT_EQ(::symlink(victim.c_str(), path.c_str()), 0);
    ASSERT_EQ(writeFileWhole(path, "new\n"), 0);
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(text(path), "new\n");
    EXPECT_EQ(text(victim), "precious\n");
    EXPECT_EQ(mode(victim), 0644u);
}

// A write cut short (here by the file size limit, as a full disk would)
// leaves the old file as it was and no temporary beside it.
TEST_F(AtomicFile, AWriteCutShortLeavesTheOldFile) {
    const std::string path = written("state", "old\n");
    rlimit was{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = was;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string where;
    const int err = writeFileWhole(path, std::string(100000, 'x'), &where);
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(err, EFBIG);
    EXPECT_EQ(where, path);
    EXPECT_EQ(text(path), "old\n");
    EXPECT_EQ(names(), std::vector<std::string>{"state"});
}

TEST_F(AtomicFile, WhatCannotBeWrittenSaysWhereAndWhy) {
    // No folder: no temporary file, and that is where it failed.
    std::string where;
    EXPECT_EQ(writeFileWhole(dir_ + "/none/state", "x", &where), ENOENT);
    EXPECT_EQ(where.rfind(dir_ + "/none/.state.", 0), 0u) << where;
    EXPECT_EQ(canMakeBeside(dir_ + "/none/state"), ENOENT);

    // A folder in the file's place stays, the temporary file goes.
    ASSERT_TRUE(std::filesystem::create_directory(dir_ + "/state"));
    EXPECT_EQ(writeFileWhole(dir_ + "/state", "x", &where), EISDIR);
    EXPECT_EQ(where, dir_ + "/state");
    EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/state"));
    EXPECT_EQ(names(), std::vector<std::string>{"state"});

    // The folder asked without writing: nothing is left there.
    EXPECT_EQ(canMakeBeside(dir_ + "/other"), 0);
    EXPECT_EQ(names(), std::vector<std::string>{"state"});
}

}  // namespace
}  // namespace isdnta
