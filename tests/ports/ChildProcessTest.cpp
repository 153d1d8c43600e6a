// The test helper that runs programs: a child outlives no test that dies
// without its destructors (a sanitizer stops it), since it would hold the
// test's output open and ctest would wait for it to its time-out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/ChildProcess.h"

namespace isdnta::test {
namespace {

TEST(ChildProcessTest, ChildDiesWithTheProcessThatStartedIt) {
    int held[2];
    ASSERT_EQ(::pipe(held), 0);  // inherited by the grandchild, as a test's output is
    const pid_t test = ::fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
        ::close(held[0]);
        ChildProcess sleeper({"/bin/sleep", "60"}, {}, {});
        ::_exit(sleeper.started() ? 0 : 1);  // dies without running destructors
    }
    ::close(held[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(test, &status, 0), test);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The write end closes when the sleeper is gone.
    pollfd pfd{held[0], POLLIN, 0};
    ASSERT_EQ(::poll(&pfd, 1, 10000), 1) << "the child outlived the process that started it";
    char c;
    EXPECT_EQ(::read(held[0], &c, 1), 0);
    ::close(held[0]);
}

TEST(ChildProcessTest, AProgramThatCannotRunIsNotStarted) {
    ChildProcess missing({"/nonexistent/program"}, {}, {});
    EXPECT_FALSE(missing.started());
}

TEST(ChildProcessTest, AChildGivenATerminalRunsInIt) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    ChildProcess child({"/bin/sh", "-c", "read line && echo \"$line\" >/dev/tty"}, {},
                       {false, {}, ::ptsname(master)});
    ASSERT_TRUE(child.started());
    ASSERT_EQ(::write(master, "typed\n", 6), 6);
    EXPECT_EQ(child.waitExit(std::chrono::seconds(10)), 0);
    // What the terminal shows: the line typed, echoed, and the child's.
    std::string shown;
    char buf[256];
    for (pollfd pfd{master, POLLIN, 0}; ::poll(&pfd, 1, 1000) == 1;) {
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0)
            break;
        shown.append(buf, static_cast<std::size_t>(n));
    }
    EXPECT_EQ(shown, "typed\r\ntyped\r\n");
    ::close(master);
}

}  // namespace
}  // namespace isdnta::test
