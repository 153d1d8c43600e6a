// The time left as the shell's live line shows it on a terminal of 80
// columns, against the truth: the real binary and isdnta-sim on
// pseudo-terminals, a 64 KiB file as srec_cat writes it, in real time (about
// 70 s). One adapter answers its last record late, one cuts every reply
// into single bytes; both runs go at once.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/Pty.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = 20s;
constexpr auto kRunTimeout = 240s;

// One `isdnta upgrade` on its own adapter, its standard error a terminal.
struct ShellRun {
    std::string name;
    std::vector<std::string> knobs;
    std::unique_ptr<ChildProcess> sim, app;
    std::unique_ptr<Pty> terminal;
    std::string pending;
    // Each count drawn: when, and the seconds it showed.
    std::vector<std::pair<Clock::time_point, int>> counts;
    std::optional<int> exit;
    Clock::time_point end;
};

class ShellClockTest : public ScratchDirTest {
  protected:
    void start(ShellRun& r, const std::string& file) {
        const std::string link = dir_ + "/" + r.name;
        std::vector<std::string> argv{ISDNTA_SIM_BIN, "--link", link, "--image", link + ".img"};
        argv.insert(argv.end(), r.knobs.begin(), r.knobs.end());
        r.sim = std::make_unique<ChildProcess>(argv, ChildProcess::EnvChanges{},
                                               ChildProcess::Options{true, {}});
        ASSERT_TRUE(r.sim->readLine(kStartTimeout).has_value()) << r.name << " did not start";
        r.terminal = std::make_unique<Pty>();
        ASSERT_FALSE(r.terminal->slave().empty());
        winsize ws{};
        ws.ws_col = 80;
        ws.ws_row = 24;
        ASSERT_EQ(::ioctl(r.terminal->master(), TIOCSWINSZ, &ws), 0);
        ChildProcess::EnvChanges env{{"LANG", "C.UTF-8"},
                                     {"XDG_CONFIG_HOME", dir_ + "/" + r.name + "-config"},
                                     {"XDG_STATE_HOME", dir_ + "/" + r.name + "-state"},
                                     {"ISDNTA_COM1", link}};
        for (int n = 2; n <= 8; ++n)
            env.emplace_back("ISDNTA_COM" + std::to_string(n), std::string());
        r.app = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", "exec \"$@\" 2>\"$0\" >/dev/null",
                                     r.terminal->slave(), ISDNTA_BIN, "upgrade", "--port", "COM1",
                                     file},
            env, ChildProcess::Options{false, dir_});
        ASSERT_TRUE(r.app->started());
    }

    // What the terminal got since the last look: each line's count.
    static void readCounts(ShellRun& r) {
        static const std::regex left(R"((\d+):(\d\d) left)");
        for (std::string got; !(got = r.terminal->readSome(0)).empty();)
            r.pending += got;
        for (std::size_t at; (at = r.pending.find_first_of("\r\n")) != std::string::npos;) {
            const std::string line = r.pending.substr(0, at);
            r.pending.erase(0, at + 1);
            std::smatch m;
            if (std::regex_search(line, m, left))
                r.counts.emplace_back(Clock::now(), std::stoi(m[1]) * 60 + std::stoi(m[2]));
        }
    }
};

TEST_F(ShellClockTest, TheLiveCountStaysNearTheTruthOnALateAndASplitAdapter) {
    const std::string file = dir_ + "/fw.s19";
    std::ofstream(file, std::ios::binary) << srecCatFile(testImage(64 * 1024));
    std::vector<ShellRun> runs(2);
    runs[0].name = "late";
    runs[0].knobs = {"--program", "3100"};
    runs[1].name = "split";
    runs[1].knobs = {"--chunk", "1"};
    for (ShellRun& r : runs)
        ASSERT_NO_FATAL_FAILURE(start(r, file));
    const auto limit = Clock::now() + kRunTimeout;
    for (bool going = true; going && Clock::now() < limit;) {
        going = false;
        std::vector<pollfd> fds;
        for (ShellRun& r : runs)
            fds.push_back({r.terminal->master(), POLLIN, 0});
        ::poll(fds.data(), fds.size(), 50);
        for (ShellRun& r : runs) {
            readCounts(r);
            if (!r.exit) {
                r.exit = r.app->waitExit(0ms);
                r.end = Clock::now();
            }
            going = going || !r.exit;
        }
    }
    for (ShellRun& r : runs) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(r.exit.has_value()) << "did not end";
        EXPECT_EQ(*r.exit, 0);
        ASSERT_GT(r.counts.size(), 40u) << "no count drawn";
        // Each second's last drawn count against the time the run still
        // took then; a count drawn in the run's last second is its end.
        int before = -1;
        double worst = 0;
        for (std::size_t k = 0; k < r.counts.size(); ++k) {
            const auto [at, shown] = r.counts[k];
            const double truth = std::chrono::duration<double>(r.end - at).count();
            if (truth < 1)
                break;
            worst = std::max(worst, std::abs(shown - truth));
            EXPECT_LE(std::abs(shown - truth), std::max(5.0, truth / 10))
                << shown << " s shown with " << truth << " s left";
            EXPECT_GT(shown, 0) << "0:00 with " << truth << " s left";
            if (before >= 0) {
                EXPECT_LE(shown - before, 3) << "up from " << before << " s to " << shown;
            }
            before = shown;
        }
        std::cout << r.name << ": worst error of the count " << worst << " s\n";
    }
}

}  // namespace
}  // namespace isdnta::test
