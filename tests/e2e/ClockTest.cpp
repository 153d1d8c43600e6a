// The time left as the shell's live line shows it on a terminal of 80
// columns, against the truth: the real binary and isdnta-sim on
// pseudo-terminals, a 64 KiB file as srec_cat writes it, in real time (about
// 70 s). One adapter answers its last record late, one cuts every reply
// into single bytes; both runs go at once. The late one is named by a long
// stable device name and draws its table on the terminal too: what the
// whole run draws there fits the 80 columns.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "shell/Report.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/Pty.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Terminal80.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = 20s;
constexpr auto kRunTimeout = 240s;
const std::string kOld = "ISDN TA shell 1.00";
const std::string kNew = "ISDN TA shell 2.00";

// One `isdnta upgrade` on its own adapter, its standard error a terminal;
// with `port`, the adapter is named by that link alone (no COM name) and
// standard output goes to the terminal too.
struct ShellRun {
    std::string name;
    std::vector<std::string> knobs;
    std::string port;
    Terminal80 tty;  // what the terminal shows
    Clock::time_point started;
    std::string firstSecond;  // the live line as it stood a second in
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
                                     {"ISDNTA_COM1", r.port.empty() ? link : std::string()}};
        for (int n = 2; n <= 8; ++n)
            env.emplace_back("ISDNTA_COM" + std::to_string(n), std::string());
        if (!r.port.empty())
            std::filesystem::create_symlink(link, r.port);
        r.app = std::make_unique<ChildProcess>(
            std::vector<std::string>{
                "/bin/sh", "-c",
                r.port.empty() ? "exec \"$@\" 2>\"$0\" >/dev/null" : "exec \"$@\" 2>\"$0\" >\"$0\"",
                r.terminal->slave(), ISDNTA_BIN, "upgrade", "--port",
                r.port.empty() ? "COM1" : r.port, file},
            env, ChildProcess::Options{false, dir_});
        ASSERT_TRUE(r.app->started());
        r.started = Clock::now();
    }

    // What the terminal got since the last look: each line's count.
    static void readCounts(ShellRun& r) {
        static const std::regex left(R"((\d+):(\d\d) left)");
        for (std::string got; !(got = r.terminal->readSome(0)).empty();) {
            r.pending += got;
            r.tty.take(got);
            if (r.firstSecond.empty() && Clock::now() - r.started >= 1s && !r.tty.drawn.empty())
                r.firstSecond = r.tty.drawn.back();
        }
        for (std::size_t at; (at = r.pending.find_first_of("\r\n")) != std::string::npos;) {
            const std::string line = r.pending.substr(0, at);
            r.pending.erase(0, at + 1);
            std::smatch m;
            if (std::regex_search(line, m, left))
                r.counts.emplace_back(Clock::now(), std::stoi(m[1]) * 60 + std::stoi(m[2]));
        }
    }

    // A whole run on a port with a long stable name, drawn on 80 columns: no
    // line the program draws is wider than the terminal, each live line
    // ends with the time left and "keep the adapter on", the line names what
    // the run does from its first second (the scan, the settings, each step
    // and the adapter programming its flash), and when it ends the table
    // says the result once, its lines under it fitted too.
    void fitsEightyColumns(const ShellRun& r, const std::vector<std::uint8_t>& image) const {
        SCOPED_TRACE(r.name + " on 80 columns");
        EXPECT_TRUE(fileText(dir_ + "/" + r.name + ".img") ==
                    std::string(image.begin(), image.end()))
            << "the image differs";
        std::vector<std::string> said;  // what the live lines named, in order
        for (const std::string& l : r.tty.drawn) {
            EXPECT_LT(shell::displayWidth(l), Terminal80::kColumns) << l;
            if (l.find(" left") != std::string::npos) {
                EXPECT_TRUE(l.ends_with(" left, keep the adapter on")) << l;
            }
            for (const char* what : {"identifying", "reading the settings", "erase", "transfer",
                                     "programming the flash", "restart", "check"})
                if (l.find(std::string("  ") + what + "  ") != std::string::npos &&
                    (said.empty() || said.back() != what))
                    said.push_back(what);
        }
        EXPECT_TRUE(r.firstSecond.find("  identifying  ") != std::string::npos) << r.firstSecond;
        EXPECT_EQ(said, (std::vector<std::string>{"identifying", "reading the settings", "erase",
                                                  "transfer", "programming the flash", "restart",
                                                  "check"}));
        // What the erase said, kept above; then the table, and the live block
        // gone: the result once, the name cut in its middle, and no DEVICE
        // repeating the port. A path longer than the terminal (where the
        // settings were saved) stays whole on a line of its own, for the
        // terminal to wrap and a copy to take whole.
        const std::string screen = r.tty.screen();
        std::istringstream in(screen);
        int rows = 0;
        for (std::string l; std::getline(in, l);) {
            const bool oneWord = l.starts_with("    /") && l.find(' ', 4) == std::string::npos;
            if (!oneWord) {
                EXPECT_LE(shell::displayWidth(l), Terminal80::kColumns) << l;
            }
            if (l.find("  done  ") != std::string::npos || l.find("done:") != std::string::npos)
                ++rows;
        }
        EXPECT_EQ(rows, 1) << screen;
        const auto erased = screen.find(": erasing the flash of ISDN TA shell");
        EXPECT_LT(erased, screen.find("\nPORT  ")) << screen;
        EXPECT_EQ(screen.find("DEVICE"), std::string::npos) << screen;
        EXPECT_NE(screen.find("\n" + r.port.substr(0, 8)), std::string::npos) << screen;
        EXPECT_NE(screen.find("adapter  done    " + kOld + "  " + kNew + "  "), std::string::npos)
            << screen;
    }
};

TEST_F(ShellClockTest, TheLiveCountStaysNearTheTruthOnALateAndASplitAdapter) {
    const std::string file = dir_ + "/fw.s19";
    const std::vector<std::uint8_t> image = testImage(64 * 1024);
    std::ofstream(file, std::ios::binary) << srecCatFile(image);
    std::vector<ShellRun> runs(2);
    runs[0].name = "late";
    runs[0].knobs = {"--program", "3100", "--version", kOld, "--new-version", kNew};
    runs[0].port = dir_ + "/usb-FTDI_FT4232H_Quad_RS232-HS_FT5XK3MB-if02-port0-isdn-adapter";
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
    ASSERT_NO_FATAL_FAILURE(fitsEightyColumns(runs[0], image));
}

}  // namespace
}  // namespace isdnta::test
