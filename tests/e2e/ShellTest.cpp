// The shell commands as a technician runs them: the real binary, no
// display, against several isdnta-sim adapters on pseudo-terminals. The
// waits are generous time-outs for an outcome; no duration is asserted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "shell/Report.h"
#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/FreePort.h"
#include "support/Pty.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Ser2net.h"
#include "support/Terminal80.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartTimeout = 20s;
// A whole upgrade follows the window's script: about a minute.
constexpr auto kRunTimeout = 240s;
const std::string kOld = "ISDN TA shell 1.00";
const std::string kNew = "ISDN TA shell 2.00";

// The processes whose parent is `parent`, with their command lines.
std::map<pid_t, std::string> childrenOf(pid_t parent) {
    std::map<pid_t, std::string> out;
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
        const std::string name = e.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = fileText(e.path().string() + "/stat");
        // pid (comm) state ppid ...: comm may hold blanks, so from its ')'.
        const auto close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(stat.substr(close + 1));
        char state = 0;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid != parent || state == 'Z')
            continue;
        std::string cmd = fileText(e.path().string() + "/cmdline");
        std::replace(cmd.begin(), cmd.end(), '\0', ' ');
        out[static_cast<pid_t>(std::stol(name))] = cmd;
    }
    return out;
}

// Whether a process is gone (or a zombie nobody has reaped yet).
bool gone(pid_t pid) {
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return stat.empty() || close == std::string::npos || stat.substr(close + 2, 1) == "Z";
}

// The serial lock files (LCK..name) that name `pid`, in every folder serial
// programs put them.
std::vector<std::string> locksOf(pid_t pid) {
    std::vector<std::string> out;
    for (const char* dir : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
            if (!e.path().filename().string().starts_with("LCK.."))
                continue;
            std::istringstream text(fileText(e.path().string()));
            long holder = 0;
            if (text >> holder && holder == pid)
                out.push_back(e.path().string());
        }
    }
    return out;
}

class ShellTest : public ScratchDirTest {
  protected:
    void TearDown() override {
        app_.reset();
        sims_.clear();
        ScratchDirTest::TearDown();
    }

    // An emulated adapter on a pseudo-terminal, on COM<n>; it logs each
    // command line it hears to <name>.log and writes what it was sent to
    // <name>.img.
    std::string startSim(int n, std::vector<std::string> knobs = {}) {
        const std::string link = dir_ + "/ta" + std::to_string(n);
        std::vector<std::string> argv{ISDNTA_SIM_BIN, "--link",        link,          "--log",
                                      link + ".log",  "--image",       link + ".img", "--version",
                                      kOld,           "--new-version", kNew};
        argv.insert(argv.end(), knobs.begin(), knobs.end());
        sims_.push_back(std::make_unique<ChildProcess>(argv, ChildProcess::EnvChanges{},
                                                       ChildProcess::Options{true, {}}));
        EXPECT_TRUE(sims_.back()->readLine(kStartTimeout).has_value()) << link << " did not start";
        ports_[n] = link;
        return link;
    }

    // Runs isdnta with these arguments until it ends; its stdout and stderr
    // go to files, read back with out() and err().
    std::optional<int> run(const std::vector<std::string>& args) {
        start(args);
        return app_->waitExit(kRunTimeout);
    }

    // What isdnta runs with: its folders in the scratch dir, the ports named.
    ChildProcess::EnvChanges runEnv() {
        ChildProcess::EnvChanges env{{"LANG", "C.UTF-8"},
                                     {"XDG_CONFIG_HOME", dir_ + "/config"},
                                     {"XDG_STATE_HOME", dir_ + "/state"}};
        // Ports not named stay empty, so the machine's own devices are left alone.
        for (int n = 1; n <= 8; ++n)
            env.emplace_back("ISDNTA_COM" + std::to_string(n),
                             ports_.count(n) ? ports_[n] : std::string());
        env.insert(env.end(), extraEnv_.begin(), extraEnv_.end());
        return env;
    }

    // Standard output into `stdoutTo` (default: the file out() reads), or
    // closed when it is "-"; with `group`, in a process group of its own.
    void start(const std::vector<std::string>& args, const std::string& stdoutTo = {},
               bool group = false) {
        const std::string out = stdoutTo.empty() ? dir_ + "/out" : stdoutTo;
        const char* script = out == "-" ? "err=$1; shift; exec \"$@\" >&- 2>\"$err\""
                                        : "out=$0; err=$1; shift; exec \"$@\" >\"$out\" 2>\"$err\"";
        std::vector<std::string> argv{
            "/bin/sh", "-c", script, out, errTo_.empty() ? dir_ + "/err" : errTo_, ISDNTA_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        app_ = std::make_unique<ChildProcess>(argv, runEnv(),
                                              ChildProcess::Options{false, dir_, {}, group});
        ASSERT_TRUE(app_->started());
    }

    // Runs a command line as a technician pastes it into a shell, with the
    // isdnta under test first on the PATH, in `cwd` (default: the scratch dir).
    std::optional<int> runTyped(const std::string& line, const std::string& cwd = {}) {
        const std::string bin = std::filesystem::path(ISDNTA_BIN).parent_path().string();
        ChildProcess::EnvChanges env = runEnv();
        env.emplace_back("PATH", bin + ":/usr/bin:/bin");
        app_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c", "eval \"$2\" >\"$0\" 2>\"$1\"", dir_ + "/out",
                                     dir_ + "/err", line},
            env, ChildProcess::Options{false, cwd.empty() ? dir_ : cwd});
        return app_->waitExit(kRunTimeout);
    }

    ChildProcess::EnvChanges extraEnv_;  // for the next start
    std::string errTo_;                  // standard error's file for the next start, if not err()
    std::string out() const { return fileText(dir_ + "/out"); }

    // The worker process of the running command for a port, or 0.
    pid_t workerFor(const std::string& port) const {
        for (const auto& [pid, cmd] : childrenOf(app_->pid()))
            if (cmd.find(" " + port + " ") != std::string::npos)
                return pid;
        return 0;
    }

    // Until a port's run has sent a firmware line (--json events in out()).
    bool waitForALineOn(const std::string& port) {
        const auto end = std::chrono::steady_clock::now() + kRunTimeout;
        while (std::chrono::steady_clock::now() < end && !app_->waitExit(0ms)) {
            std::istringstream in(out());
            for (std::string line; std::getline(in, line);)
                if (line.find("\"event\":\"line\"") != std::string::npos &&
                    line.find("\"port\":\"" + port + "\"") != std::string::npos)
                    return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    std::string err() const { return fileText(dir_ + "/err"); }

    // Until the adapter on COM<n> has taken the whole file and its image is
    // `want`: its transfer is over, the run's last 40 s still to come.
    bool imageArrives(int n, const std::string& want) {
        const auto end = std::chrono::steady_clock::now() + kRunTimeout;
        while (std::chrono::steady_clock::now() < end && !app_->waitExit(0ms)) {
            if (fileText(ports_[n] + ".img") == want)
                return true;
            std::this_thread::sleep_for(50ms);
        }
        return fileText(ports_[n] + ".img") == want;
    }

    // The table's row for a port, as its cells (split at runs of blanks of
    // two or more): port, device (where it is not the port itself), result,
    // old, new, time.
    std::vector<std::string> row(const std::string& port) const {
        std::istringstream in(out());
        for (std::string line; std::getline(in, line);) {
            if (!line.starts_with(port + "  "))
                continue;
            std::vector<std::string> cells;
            std::size_t at = 0;
            while (at < line.size()) {
                const std::size_t gap = line.find("  ", at);
                cells.push_back(line.substr(at, gap - at));
                if (gap == std::string::npos)
                    break;
                at = line.find_first_not_of(' ', gap);
            }
            return cells;
        }
        return {};
    }

    // A firmware file and the image the adapter must end up with.
    std::string firmware(std::size_t bytes) {
        const std::vector<std::uint8_t> data = testImage(bytes);
        image_.assign(data.begin(), data.end());
        const std::string path = dir_ + "/fw.abs";
        const std::string text = srecordFile(data);
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
        return path;
    }

    std::string written(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    void noPlaceForTheCopy(const std::string& target, const std::string& reason, int ports,
                           bool goOn = true);

    std::map<int, std::string> ports_;
    std::string image_;
    std::vector<std::unique_ptr<ChildProcess>> sims_;
    std::unique_ptr<ChildProcess> app_;
};

// One run is one session in the log, however many workers it starts:
// one start line first, one end line last, and every port's lines named
// with its device in between.
TEST_F(ShellTest, TheSessionLogHoldsOneSessionARun) {
    for (int n = 1; n <= 3; ++n)
        startSim(n);
    const std::string log = dir_ + "/session.log";
    extraEnv_ = {{"ISDNTA_LOG", log}};
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scan"}, {"settings", "get", "--port", "COM2"}}) {
        SCOPED_TRACE(args.front());
        std::filesystem::remove(log);
        EXPECT_EQ(run(args), 0) << err();
        std::vector<std::string> lines;
        std::istringstream in(fileText(log));
        for (std::string l; std::getline(in, l);)
            lines.push_back(l.substr(std::min<std::size_t>(24, l.size())));
        ASSERT_GE(lines.size(), 3u) << fileText(log);
        const auto count = [&](const std::string& part) {
            return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
                return l.find(part) != std::string::npos;
            });
        };
        EXPECT_EQ(count(" session started, ports: "), 1) << fileText(log);
        EXPECT_EQ(count(" session ended"), 1) << fileText(log);
        EXPECT_NE(lines.front().find(" session started, ports: COM1 " + ports_[1]),
                  std::string::npos)
            << fileText(log);
        EXPECT_NE(lines.back().find(" session ended"), std::string::npos) << fileText(log);
        EXPECT_EQ(count("COM0 "), 0) << fileText(log);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(count("COM" + std::to_string(n) + " " + ports_[n] + " opened") > 0,
                      args.front() == "scan" || n == 2)
                << n << "\n"
                << fileText(log);
    }
}

TEST_F(ShellTest, SettingsCopiedFromOneAdapterToAnother) {
    const std::string a = dir_ + "/a.conf", b = dir_ + "/b.conf";
    startSim(1, {"--settings", a});
    startSim(2, {"--settings", b});
    // The first adapter is given settings of its own, which it stores.
    const std::string own = written(dir_ + "/own.ini",
                                    "[settings]\nswitch_type = 9\nspid1 = 0123\ndial_standby = 7\n"
                                    "codec = u-Law\ncall_type = 3.1K Audio\nmsn1 = 5551234\n"
                                    "sad1 = 12\nmsn4 = 999\n");
    ASSERT_EQ(run({"settings", "set", "--port", "COM1", own}), 0) << err();
    ASSERT_NE(fileText(a).find("switchtype=9"), std::string::npos) << fileText(a);

    ASSERT_EQ(run({"settings", "get", "--port", "COM1", "-o", dir_ + "/copy.ini"}), 0) << err();
    EXPECT_NE(fileText(dir_ + "/copy.ini").find("switch_type = 9 Germany"), std::string::npos)
        << fileText(dir_ + "/copy.ini");
    EXPECT_EQ(run({"settings", "set", "--port", "COM2", dir_ + "/copy.ini"}), 0) << err();

    EXPECT_EQ(fileText(b), fileText(a));
    EXPECT_EQ(row("COM2").at(2), "done") << out();
}

TEST_F(ShellTest, ARefusedProfileChangesNothing) {
    const std::string b = dir_ + "/b.conf";
    startSim(1, {"--settings", b});
    struct Case {
        const char* name;
        const char* profile;
    };
    const Case cases[] = {
        // Refused as the file is read: no port is opened.
        {"not digits", "[settings]\nmsn1 = 12a\n"},
        {"a CR in a value", "[settings]\nmsn1 = 12\rATZ\n"},
        // Refused by the form's own check, before anything is written.
        {"a standby the adapter never gave", "[settings]\ndial_standby = 99\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run({"settings", "set", "--all", written(dir_ + "/p.ini", c.profile)}), 6)
            << err();
        std::ifstream log(ports_[1] + ".log");
        for (std::string line; std::getline(log, line);)
            EXPECT_FALSE(line.find('=') != std::string::npos || line.starts_with("AT&W"))
                << "sent: " << line;
        EXPECT_FALSE(std::ifstream(b).good()) << "the adapter stored settings";
    }
}

// The file checked alone first: its lines and digest, as sha256sum gives
// it. Then every adapter upgraded at once, each naming as it is erased the
// adapter and the same file; a file the check refuses, upgrade refuses
// with the same status.
// The settings an upgrade loses come back as the shell says: two of the
// adapters store settings away from every power-up value; one keeps them
// through the upgrade, one loses them all. Each is saved first in the
// folder named (a blank and a quote in its name, as a technician's may
// have, and named relative to where the command runs: the workers take it
// from the parent and print it from the root); the loss is listed, and the
// restore command printed, run as pasted into a shell in another folder,
// leaves the adapter's stored settings as they were, byte for byte, and
// reading as the profile saved, but for the header that says when it was
// read. Eight adapters in all, five of them each behind its own port of one
// terminal server, the two kinds taking turns: every image exact, every row
// done, naming its URL as its device. (One whole run for all: each costs a
// minute in real time.)
TEST_F(ShellTest, UpgradesEveryAdapterInParallel) {
    // In the emulator's own format, so its rewrite after a store compares.
    const std::string stored =
        "switchtype=9\nspid0=0123\nspid1=4567\nzi0=5551234*12\nzi1=5551235*3\n"
        "zo0=5551236*45\nzo1=999*6\nstandby=8\ncodec=ulaw\ncalltype=audio31k\n";
    struct Case {
        const char* name;
        std::vector<std::string> knobs;
        std::string changes;  // as listed; empty: kept
    };
    const Case cases[] = {
        {"kept", {}, ""},
        {"all lost",
         {"--lose-settings", "all"},
         "switch_type Germany -> Euro ISDN, spid1 \"0123\" -> \"\", spid2 \"4567\" -> \"\", "
         "dial_standby 8 -> 5, codec u-Law -> A-Law, call_type 3.1K Audio -> Speech, "
         "msn1 \"5551234\" -> \"1234567\", sad1 \"12\" -> \"\", "
         "msn2 \"5551235\" -> \"7654321\", sad2 \"3\" -> \"\", "
         "msn3 \"5551236\" -> \"1234567\", sad3 \"45\" -> \"\", "
         "msn4 \"999\" -> \"7654321\", sad4 \"6\" -> \"\""},
    };
    const auto conf = [&](int n) { return dir_ + "/ta" + std::to_string(n) + ".conf"; };
    for (int n = 1; n <= int(std::size(cases)); ++n) {
        std::vector<std::string> knobs{"--settings", written(conf(n), stored)};
        knobs.insert(knobs.end(), cases[n - 1].knobs.begin(), cases[n - 1].knobs.end());
        startSim(n, knobs);
    }
    startSim(3);
    // Five more, each behind its own port of one terminal server, the two
    // kinds taking turns (local where ser2net is not installed).
    std::vector<Ser2net::Line> network;
    for (int n = 4; n <= 8; ++n)
        network.push_back({n % 2 ? Ser2net::Kind::Rfc2217 : Ser2net::Kind::Tcp, startSim(n)});
    const Ser2net server(dir_, network);
    if (server.installed())
        for (int n = 4; n <= 8; ++n)
            ports_[n] = server.urls()[n - 4];
    const auto imageOf = [&](int n) { return fileText(dir_ + "/ta" + std::to_string(n) + ".img"); };
    const std::string fw = firmware(2048);
    ChildProcess sum({"/usr/bin/sha256sum", fw}, {}, {true, {}});
    const std::string sha = sum.readLine(kStartTimeout).value_or("").substr(0, 64);
    ASSERT_EQ(sha.size(), 64u);
    const std::string text = fileText(fw);
    const std::string lines = std::to_string(std::count(text.begin(), text.end(), '\n'));
    const std::string facts = fw + " (" + lines + " lines, SHA-256 " + sha + ")";
    EXPECT_EQ(run({"check", fw}), 0) << err();
    EXPECT_EQ(out(),
              fw + ": " + lines + " lines, SHA-256 " + sha + ": upgrade sends it as it is\n");
    const std::string bad = written(dir_ + "/bad.abs", withBadChecksum(text, 3));
    EXPECT_EQ(run({"check", bad}), 3);
    EXPECT_NE(err().find(bad + ", line 3: wrong checksum"), std::string::npos) << err();
    EXPECT_EQ(run({"upgrade", "--all", bad}), 3);

    const std::string folder = dir_ + "/rel/Pat's settings";
    ASSERT_EQ(run({"upgrade", "--all", "--settings-backup", "rel/Pat's settings", fw}), 0)
        << out() << err();
    const std::string upgraded = out();
    for (int n = 1; n <= 3; ++n) {
        const std::string port = "COM" + std::to_string(n);
        const auto erasing = err().find(port + " erasing the flash of " + kOld + " for " + facts);
        const auto erase = err().find(port + " step erase (Y)");
        EXPECT_NE(erasing, std::string::npos) << err();
        EXPECT_LT(erasing, erase) << err();
    }

    for (int n = 1; n <= 8; ++n) {
        const std::string port = "COM" + std::to_string(n);
        EXPECT_TRUE(imageOf(n) == image_) << port << "'s image differs";
        const std::vector<std::string> r = row(port);
        ASSERT_EQ(r.size(), 6u) << out();
        EXPECT_EQ(std::vector(r.begin(), r.end() - 1),
                  (std::vector<std::string>{port, ports_[n], "done", kOld, kNew}))
            << out();
    }
    EXPECT_TRUE(out().starts_with("PORT  DEVICE")) << out();

    for (int n = 1; n <= int(std::size(cases)); ++n) {
        const Case& c = cases[n - 1];
        SCOPED_TRACE(c.name);
        const std::string port = "COM" + std::to_string(n);
        EXPECT_TRUE(imageOf(n) == image_) << port << "'s image differs";
        std::vector<std::string> saved;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().filename().string().starts_with(port + "-"))
                saved.push_back(e.path().string());
        ASSERT_EQ(saved.size(), 1u) << upgraded;
        const std::string profile = saved.front();
        EXPECT_TRUE(profile.ends_with(".profile")) << profile;
        const std::string tag = port + ": settings: ";
        const auto at = upgraded.find("\n" + tag);
        ASSERT_NE(at, std::string::npos) << upgraded;
        const std::string said =
            upgraded.substr(at + 1 + tag.size(), upgraded.find('\n', at + 1) - at - 1 - tag.size());

        if (c.changes.empty()) {
            EXPECT_EQ(said, "settings kept (saved before the upgrade in " + profile + ")");
        } else {
            EXPECT_NE(fileText(conf(n)), stored) << "the adapter kept its settings";
            const std::string head = "changed by the upgrade: " + c.changes +
                                     "; saved before the upgrade in " + profile +
                                     "; restore them with: ";
            ASSERT_TRUE(said.starts_with(head)) << said;
            const std::string restore = said.substr(head.size());
            EXPECT_TRUE(restore.starts_with("isdnta settings set --port " + port + " ")) << said;
            EXPECT_NE(restore.find(dir_ + "/rel/Pat"), std::string::npos) << said;
            EXPECT_EQ(runTyped(restore, "/"), 0) << said << "\n" << out() << err();
        }
        EXPECT_EQ(fileText(conf(n)), stored);
        ASSERT_EQ(run({"settings", "get", "--port", port}), 0) << err();
        // From the section on: the headers say when and why each was read.
        const std::string now = out(), before = fileText(profile);
        ASSERT_NE(now.find("\n[settings]\n"), std::string::npos) << now;
        ASSERT_NE(before.find("\n[settings]\n"), std::string::npos) << before;
        EXPECT_EQ(now.substr(now.find("\n[settings]\n")),
                  before.substr(before.find("\n[settings]\n")));
    }
}

// Where the settings' copy cannot be saved the shell erases nothing; told
// to go on without it (`goOn`), every run goes on, each adapter taking the
// whole file; then the command is stopped. How such a run ends ("not
// verified", the profile read before under the table, which gives them
// back) is ShellRun.NoPlaceForTheSettingsCopyStopsOrGoesOnAsTold's and
// ShellReport.TheProfileReadBeforeStandsUnderTheTable's. `target` is the
// folder.
void ShellTest::noPlaceForTheCopy(const std::string& target, const std::string& reason, int ports,
                                  bool goOn) {
    const std::string stored =
        "switchtype=9\nspid0=0123\nspid1=4567\nzi0=5551234*12\n"
        "zi1=5551235*3\nzo0=5551236*45\nzo1=999*6\nstandby=8\n"
        "codec=ulaw\ncalltype=audio31k\n";
    const auto conf = [&](int n) { return dir_ + "/ta" + std::to_string(n) + ".conf"; };
    std::vector<std::string> args{"upgrade"};
    for (int n = 1; n <= ports; ++n) {
        startSim(n, {"--settings", written(conf(n), stored), "--lose-settings", "all"});
        args.insert(args.end(), {"--port", "COM" + std::to_string(n)});
    }
    args.insert(args.end(), {"--settings-backup", target, firmware(2048)});

    ASSERT_EQ(run(args), 1) << out() << err();
    for (int n = 1; n <= ports; ++n) {
        const std::string port = "COM" + std::to_string(n);
        SCOPED_TRACE(port);
        EXPECT_EQ(fileText(ports_[n] + ".log").find("ATUPG"), std::string::npos);
        EXPECT_FALSE(fileText(ports_[n] + ".img") == image_);
        EXPECT_EQ(fileText(conf(n)), stored);
        EXPECT_NE(
            out().find(port + ": failed: not upgraded: the settings could not be saved first (" +
                       target + " could not be written: " + reason +
                       "); nothing was erased; to upgrade without a copy of them, add "
                       "--without-settings-backup\n"),
            std::string::npos)
            << out();
    }
    if (!goOn)
        return;

    args.insert(args.end() - 1, "--without-settings-backup");
    start(args);
    for (int n = 1; n <= ports; ++n)
        EXPECT_TRUE(imageArrives(n, image_)) << "COM" << n << "'s image differs\n"
                                             << out() << err();
    app_->signal(SIGINT);
    EXPECT_EQ(app_->waitExit(30s), 130) << err();
}

TEST_F(ShellTest, AFullFilesystemForTheCopyErasesNothing) {
    // A small filesystem of its own, filled: needs the right to mount one.
    const std::string full = dir_ + "/full";
    std::filesystem::create_directory(full);
    if (::mount("isdnta-test", full.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{full};
    {
        std::ofstream fill(full + "/fill", std::ios::binary);
        const std::string block(1024, 'x');
        for (int i = 0; i < 64 && fill; ++i)
            fill.write(block.data(), std::streamsize(block.size())).flush();
    }
    // Two ports: the choice reaches each worker.
    noPlaceForTheCopy(full + "/settings", "No space left on device", 2);
    EXPECT_EQ(std::filesystem::exists(full + "/settings"), true);
    EXPECT_TRUE(std::filesystem::is_empty(full + "/settings"));
}

// One port, in the program itself: the refusal. Gone on without the copy,
// a one-port run is ShellRun.NoPlaceForTheSettingsCopyStopsOrGoesOnAsTold's
// in virtual time, the workers' go-on AFullFilesystemForTheCopyErasesNothing's.
TEST_F(ShellTest, ARegularFileForTheCopyErasesNothing) {
    noPlaceForTheCopy(written(dir_ + "/not-a-folder", "x"), "not a folder", 1, false);
}

// What the settings file cannot give is said once, by the parent: its
// workers, one a port, read the same file and keep quiet.
TEST_F(ShellTest, SettingsFileWarningsAreSaidOnce) {
    for (int n = 1; n <= 3; ++n)
        startSim(n);
    std::filesystem::create_directories(dir_ + "/config/isdnta");
    written(dir_ + "/config/isdnta/isdnta.conf", "[ports]\nCOM9=/dev/ttyS1\n");
    const std::vector<std::vector<std::string>> commands = {
        {"scan", "--port", "COM1", "--port", "COM2", "--port", "COM3"},
        {"scan"},
        {"scan", "--port", "COM2"}};
    for (const auto& args : commands) {
        SCOPED_TRACE(args.size());
        ASSERT_EQ(run(args), 0) << out() << err();
        const std::string said = err();
        const std::size_t first = said.find("COM9=/dev/ttyS1");
        ASSERT_NE(first, std::string::npos) << said;
        EXPECT_EQ(said.find("COM9", first + 1), std::string::npos) << said;
    }
}

// What --json gives a script, read by Qt's own parser.
std::vector<QJsonObject> jsonLines(const std::string& text) {
    std::vector<QJsonObject> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
        EXPECT_TRUE(doc.isObject()) << line;
        out.push_back(doc.object());
    }
    return out;
}

TEST_F(ShellTest, JsonEventsForScripts) {
    startSim(1);
    startSim(3, {"--other"});

    EXPECT_EQ(run({"scan", "--json"}), 0) << err();

    std::map<std::string, QJsonObject> results;
    bool identified = false;
    for (const QJsonObject& o : jsonLines(out())) {
        ASSERT_TRUE(o["t"].isDouble() && o["port"].isString() && o["event"].isString());
        const std::string port = o["port"].toString().toStdString();
        if (o["event"] == "result")
            results[port] = o;
        if (o["event"] == "identified" && port == "COM1")
            identified = o["text"].toString().toStdString() == kOld && o["adapter"].toBool();
    }
    EXPECT_TRUE(identified) << out();
    ASSERT_EQ(results.size(), 2u) << out();
    EXPECT_EQ(results["COM1"]["result"], "done");
    EXPECT_EQ(results["COM1"]["code"], 0);
    EXPECT_EQ(results["COM3"]["result"], "no adapter");
    EXPECT_EQ(results["COM3"]["code"], 4);
}

// upgrade --all where no adapter answers: the scan's table names each port
// and what it answered, nothing is sent; piped with COLUMNS, it fits that.
TEST_F(ShellTest, UpgradeAllWithNoAdapterNamesThePortsItScanned) {
    startSim(1, {"--silent"});
    startSim(2, {"--other"});
    const std::string fw = firmware(2048);
    EXPECT_EQ(run({"upgrade", "--all", fw}), 4) << out() << err();
    EXPECT_EQ(err(), "isdnta: no adapter answered on any port\n");
    EXPECT_EQ(row("COM1"), (std::vector<std::string>{"COM1", ports_[1], "yes", "(no reply)"}))
        << out();
    const std::vector<std::string> other = row("COM2");
    ASSERT_EQ(other.size(), 4u) << out();
    EXPECT_EQ(other[2], "yes") << out();
    EXPECT_FALSE(other[3].empty()) << out();

    extraEnv_ = {{"COLUMNS", "40"}};
    EXPECT_EQ(run({"upgrade", "--all", fw}), 4) << out() << err();
    EXPECT_TRUE(out().starts_with("PORT  DEVICE")) << out();
    std::istringstream in(out());
    for (std::string l; std::getline(in, l);)
        EXPECT_LE(l.size(), 40u) << l;
    for (int n : {1, 2})
        EXPECT_EQ(fileText(ports_[n] + ".log").find("ATUPG"), std::string::npos) << n;
}

TEST_F(ShellTest, InterruptStopsEveryRunAndNamesTheErased) {
    // Slow lines, so the signal comes in the middle of both transfers.
    startSim(1, {"--baud", "9600"});
    startSim(2, {"--baud", "9600"});
    const std::string fw = firmware(16384);
    start({"upgrade", "--port", "COM1", "--port", "COM2", "--json", fw});

    // Both transfers under way, as the events say.
    std::map<std::string, bool> sending;
    const auto end = std::chrono::steady_clock::now() + kRunTimeout;
    while (sending.size() < 2 && std::chrono::steady_clock::now() < end && !app_->waitExit(0ms)) {
        std::this_thread::sleep_for(100ms);
        std::istringstream in(out());
        for (std::string line; std::getline(in, line);)
            if (line.find("\"event\":\"line\"") != std::string::npos)
                sending[line.substr(line.find("\"port\":"), 14)] = true;
    }
    ASSERT_EQ(sending.size(), 2u) << out() << err();
    app_->signal(SIGINT);

    EXPECT_EQ(app_->waitExit(30s), 130) << err();
    int erased = 0;
    for (const QJsonObject& o : jsonLines(out()))
        if (o["event"] == "result") {
            EXPECT_EQ(o["result"], "interrupted");
            EXPECT_EQ(o["code"], 130);
            erased += o["erased"].toBool() ? 1 : 0;
        }
    EXPECT_EQ(erased, 2) << out();
    for (int n : {1, 2})
        EXPECT_FALSE(std::ifstream(ports_[n] + ".img").good()) << "COM" << n << " took an image";
}

// The way back after Ctrl-C during the erase, as the shell says it: the
// scan and upgrade --all name the port and say to switch the adapter off
// and on; switched off and on (SIGUSR1 to the emulator) it is found in its
// upgrade driver, and upgrade --all brings it back with the file's image.
// The file has LF line ends, as srec_cat and most Linux tools write it.
// Once the image is in, the run is stopped: that it ends done is
// ShellRun.AnInterruptedUpgradeSaysWhatToDoAndComesBack's, in virtual time.
TEST_F(ShellTest, AnInterruptedUpgradeComesBackAsTheShellSays) {
    startSim(1);
    const std::vector<std::uint8_t> data = testImage(2048);
    image_.assign(data.begin(), data.end());
    std::string text = srecordFile(data);
    std::erase(text, '\r');
    const std::string fw = written(dir_ + "/fw.s19", text);

    start({"upgrade", "--port", "COM1", fw});
    const auto end = std::chrono::steady_clock::now() + kRunTimeout;
    while (fileText(ports_[1] + ".log").find("\nY\n") == std::string::npos &&
           std::chrono::steady_clock::now() < end && !app_->waitExit(0ms))
        std::this_thread::sleep_for(20ms);
    app_->signal(SIGINT);
    EXPECT_EQ(app_->waitExit(30s), 130) << err();

    EXPECT_EQ(run({"scan"}), 4) << err();
    EXPECT_NE(out().find("upgrade interrupted: the adapter on COM1 is still waiting for the rest "
                         "of its firmware; switch it off and on"),
              std::string::npos)
        << out();
    EXPECT_EQ(run({"upgrade", "--all", fw}), 4) << err();
    EXPECT_NE((out() + err()).find("switch it off and on"), std::string::npos) << out() << err();
    EXPECT_FALSE(std::ifstream(ports_[1] + ".img").good());

    sims_[0]->signal(SIGUSR1);
    EXPECT_EQ(run({"scan"}), 0) << err();
    EXPECT_NE(out().find("upgrade interrupted: the adapter on COM1 has no firmware"),
              std::string::npos)
        << out();
    start({"upgrade", "--all", fw});
    EXPECT_TRUE(imageArrives(1, image_)) << "COM1's image differs\n" << out() << err();
    app_->signal(SIGINT);
    EXPECT_EQ(app_->waitExit(30s), 130) << err();
}

// Mid-transfer, one adapter goes (its device vanishes) and the worker of
// another is killed; the third run ends exact. The killed worker is said
// as such: its row says it failed, that it died, at which line, with its
// adapter's old version and the adapter left erased, and the status is a
// failure's (COM1's row is the first), not an interrupt's; its lock file
// is gone. The gone adapter's row says so, left erased. (One run for both:
// each costs a minute in real time; a run of device-gone ports alone ends
// 5, ATerminalServerGoneMidTransferStopsTheRunsAtOnce's.)
TEST_F(ShellTest, AGoneAdapterAndAKilledWorkerLeaveTheOthersExact) {
    startSim(1, {"--baud", "9600"});
    startSim(2, {"--vanish", "40"});
    startSim(3);
    const std::string fw = firmware(8192);
    start({"upgrade", "--all", fw});
    // Each run's progress on stderr: "<time> COM1 line 0/258 0%".
    const auto end = std::chrono::steady_clock::now() + kRunTimeout;
    while (err().find(" COM1 line ") == std::string::npos &&
           std::chrono::steady_clock::now() < end && !app_->waitExit(0ms))
        std::this_thread::sleep_for(50ms);
    ASSERT_NE(err().find(" COM1 line "), std::string::npos) << out() << err();
    const pid_t worker = workerFor("COM1");
    ASSERT_GT(worker, 0) << "no worker for COM1";
    ::kill(worker, SIGKILL);

    EXPECT_EQ(app_->waitExit(kRunTimeout), 1) << err();
    const std::vector<std::string> killed = row("COM1");
    ASSERT_GE(killed.size(), 4u) << out();
    EXPECT_EQ(killed[2], "failed (left erased)") << out();
    EXPECT_EQ(killed[3], kOld) << out();
    EXPECT_NE(out().find("\nCOM1: failed: the worker for COM1 died (signal 9) at line "),
              std::string::npos)
        << out();
    EXPECT_TRUE(locksOf(worker).empty()) << "the dead worker's lock file was left";

    EXPECT_EQ(row("COM2").at(2), "device gone (left erased)") << out();
    for (int n : {1, 2})
        EXPECT_NE(
            out().find("COM" + std::to_string(n) + ": the adapter is left without whole firmware"),
            std::string::npos)
            << out();
    EXPECT_TRUE(fileText(ports_[3] + ".img") == image_) << "COM3's image differs";
    EXPECT_EQ(row("COM3").at(2), "done") << out();
}

// A port a worker holds is named as held by this program, not by "exe".
TEST_F(ShellTest, APortAWorkerHoldsIsNamedWithItsProgram) {
    startSim(1, {"--baud", "9600"});
    startSim(2, {"--baud", "9600"});
    const std::string fw = firmware(8192);
    start({"upgrade", "--port", "COM1", "--port", "COM2", "--json", fw});
    ASSERT_TRUE(waitForALineOn("COM1")) << out() << err();
    const pid_t worker = workerFor("COM1");
    ASSERT_GT(worker, 0) << "no worker for COM1";
    auto upgrade = std::move(app_);
    EXPECT_EQ(run({"scan", "--port", "COM1"}), 8) << out() << err();
    EXPECT_NE(out().find("in use by another program (isdnta, pid " + std::to_string(worker) + ")"),
              std::string::npos)
        << out() << err();
    upgrade->signal(SIGINT);
    EXPECT_EQ(upgrade->waitExit(30s), 130);
}

// The parent killed in the middle of the transfers: its workers end too,
// closing their ports, so the ports can be had at once again.
TEST_F(ShellTest, WorkersEndWithTheirParent) {
    startSim(1, {"--baud", "9600"});
    startSim(2, {"--baud", "9600"});
    const std::string fw = firmware(8192);
    start({"upgrade", "--port", "COM1", "--port", "COM2", "--json", fw});
    ASSERT_TRUE(waitForALineOn("COM2")) << out() << err();
    const auto workers = childrenOf(app_->pid());
    ASSERT_EQ(workers.size(), 2u);
    app_->signal(SIGKILL);
    EXPECT_EQ(app_->waitExit(30s), 128 + SIGKILL);
    const auto end = std::chrono::steady_clock::now() + 20s;
    for (const auto& [pid, cmd] : workers) {
        while (!gone(pid) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(50ms);
        EXPECT_TRUE(gone(pid)) << "a worker outlived its parent: " << cmd;
        EXPECT_TRUE(locksOf(pid).empty()) << "a worker left its lock file: " << cmd;
    }
    // Each port opens again at once, and its adapter is found in the middle
    // of its firmware, as the workers left it. At 9600 baud it may still be
    // taking the lines that were on their way when the workers died, and
    // answers nothing until it has: a scan after that finds it.
    for (int n : {1, 2}) {
        const std::string port = "COM" + std::to_string(n);
        EXPECT_FALSE(std::ifstream(ports_[n] + ".img").good());
        const auto until = std::chrono::steady_clock::now() + 40s;
        bool found = false;
        while (!found && std::chrono::steady_clock::now() < until) {
            EXPECT_EQ(run({"scan", "--port", port}), 4) << out() << err();
            EXPECT_EQ(row(port).at(2), "yes") << out();
            found = out().find(port + ": upgrade interrupted") != std::string::npos;
        }
        EXPECT_TRUE(found) << out();
    }
}

// The file checked is the file sent: replaced during the scan of --all, by
// garbage or by another good image, it reaches no adapter where a worker
// would read it again; where the run is the command's own (one adapter),
// the bytes it checked go out, exactly: once they are in, the run is
// stopped (a whole run's end is UpgradesEveryAdapterInParallel's).
TEST_F(ShellTest, TheFileCheckedIsTheFileSent) {
    startSim(1);
    startSim(2);
    const std::string fw = firmware(2048);
    const std::string checked = image_;
    const auto swapDuringTheScan = [&](const std::string& text) {
        std::this_thread::sleep_for(1500ms);
        written(fw, text);
    };
    start({"upgrade", "--all", "--yes", fw});
    swapDuringTheScan("S1 garbage\r\n");
    EXPECT_EQ(app_->waitExit(kRunTimeout), 3) << out() << err();
    EXPECT_NE(out().find("changed after it was checked"), std::string::npos) << out();
    for (int n : {1, 2}) {
        EXPECT_EQ(fileText(ports_[n] + ".log").find("ATUPG"), std::string::npos);
        EXPECT_FALSE(std::ifstream(ports_[n] + ".img").good());
    }

    // One adapter: the run is the command's own, and sends what it checked.
    sims_.pop_back();
    ports_.erase(2);
    firmware(2048);
    start({"upgrade", "--all", fw});
    swapDuringTheScan(srecordFile(testImage(4096)));
    EXPECT_TRUE(imageArrives(1, checked)) << "not the bytes checked\n" << out() << err();
    app_->signal(SIGINT);
    EXPECT_EQ(app_->waitExit(30s), 130) << err();
}

// One device named twice, by its node and by a link to it, or one COM port
// twice, is one port: a usage error, before anything runs.
TEST_F(ShellTest, OnePortNamedTwiceIsAUsageError) {
    const std::string link = startSim(1);
    const std::string node = std::filesystem::read_symlink(link).string();
    EXPECT_EQ(run({"scan", "--port", node, "--port", link}), 2) << out() << err();
    EXPECT_NE(err().find("are the same port"), std::string::npos) << err();
    EXPECT_EQ(run({"scan", "--port", "COM1", "--port", "com1"}), 2) << out() << err();
    EXPECT_EQ(fileText(link + ".log"), "");
}

// Ctrl-C at several moments of upgrade --all's scan, to the whole process
// group as a terminal sends it, or SIGINT to the program alone: the whole
// command ends with 130 and no adapter hears of an upgrade.
TEST_F(ShellTest, AnInterruptInTheScanOfAllUpgradesNothing) {
    startSim(1);
    startSim(2);
    const std::string fw = firmware(2048);
    for (const bool group : {true, false}) {
        for (const auto at : {300ms, 1500ms, 3000ms}) {
            SCOPED_TRACE(std::string(group ? "group, " : "alone, ") + std::to_string(at.count()) +
                         " ms");
            start({"upgrade", "--all", fw}, {}, group);
            std::this_thread::sleep_for(at);
            if (group)
                app_->signalGroup(SIGINT);
            else
                app_->signal(SIGINT);
            EXPECT_EQ(app_->waitExit(30s), 130) << err();
        }
    }
    for (int n : {1, 2}) {
        EXPECT_EQ(fileText(ports_[n] + ".log").find("ATUPG"), std::string::npos)
            << "COM" << n << " heard of an upgrade";
        EXPECT_FALSE(std::ifstream(ports_[n] + ".img").good());
    }
}

// Output that cannot be written is no success: standard output on a full
// device or closed, for a profile, a scan table and JSON events; said on
// standard error, exit status 7.
TEST_F(ShellTest, OutputThatCannotBeWrittenIsSaidAndFails) {
    startSim(1);
    const std::vector<std::vector<std::string>> commands = {
        {"settings", "get"}, {"scan"}, {"scan", "--json"}};
    for (const auto& args : commands)
        for (const std::string to : {"/dev/full", "-"}) {
            SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : "") + " > " + to);
            start(args, to);
            EXPECT_EQ(app_->waitExit(kRunTimeout), 7) << err();
            EXPECT_NE(err().find("isdnta: standard output: "), std::string::npos) << err();
        }
}

// settings get -o FILE cannot be turned against its user: a link planted
// where a temporary file used to go is left alone (and what it leads to),
// the profile is its owner's alone; a link is written through to its file;
// what is no regular file is refused and stays as it was.
TEST_F(ShellTest, AProfileFileCannotBeTurnedAgainstItsUser) {
    startSim(1);
    const std::string victim = written(dir_ + "/victim", "precious\n");
    const std::string profile = dir_ + "/p.conf";
    ASSERT_EQ(::symlink(victim.c_str(), (profile + ".tmp").c_str()), 0);
    EXPECT_EQ(run({"settings", "get", "-o", profile}), 0) << err();
    EXPECT_EQ(fileText(victim), "precious\n");
    struct stat st {};
    ASSERT_EQ(::lstat(profile.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(fileText(profile).find("[settings]"), std::string::npos);

    const std::string real = written(dir_ + "/real.conf", "old\n");
    const std::string link = dir_ + "/link.conf";
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    EXPECT_EQ(run({"settings", "get", "-o", link}), 0) << err();
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
    EXPECT_NE(fileText(real).find("[settings]"), std::string::npos);

    const std::string fifo = dir_ + "/fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(run({"settings", "get", "-o", fifo}), 7) << err();
    EXPECT_NE(err().find("not a regular file"), std::string::npos) << err();
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // No temporary file is left behind.
    for (const auto& e : std::filesystem::directory_iterator(dir_))
        EXPECT_NE(e.path().filename().string().front(), '.') << e.path();
}

// A -o target that cannot take the profile is refused before the adapter
// is read: nothing is sent to it, and the reason is said with exit status 7.
TEST_F(ShellTest, AProfileTargetIsCheckedBeforeTheAdapterIsRead) {
    startSim(1);
    const std::string fifo = dir_ + "/fifo", dangling = dir_ + "/dangling";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink((dir_ + "/nowhere/p").c_str(), dangling.c_str()), 0);
    const std::pair<std::string, std::string> cases[] = {
        {"/dev/full", "not a regular file: the profile is written into files only"},
        {fifo, "not a regular file: the profile is written into files only"},
        {dir_, "not a regular file: the profile is written into files only"},
        {dir_ + "/no/such/p.ini", "No such file or directory"},
        {dangling, "a link that leads nowhere: No such file or directory"},
    };
    for (const auto& [target, why] : cases) {
        SCOPED_TRACE(target);
        EXPECT_EQ(run({"settings", "get", "--port", "COM1", "-o", target}), 7) << err();
        EXPECT_EQ(err(), "isdnta: " + target + ": " + why + ": no adapter was read\n");
        EXPECT_EQ(fileText(ports_[1] + ".log"), "") << "the adapter was read";
    }
}

// A device no group may use (root:root 0600), scanned by an ordinary user:
// the advice names whose it is and what would help, not a group to join,
// and the table's OPENED column stays short with the reason under it.
TEST_F(ShellTest, ADeviceNoGroupMayUseSaysWhoseItIs) {
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "needs root and setpriv to scan as another user";
    const std::string device = std::filesystem::canonical(startSim(1)).string();
    ASSERT_EQ(::chown(device.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(device.c_str(), 0600), 0);
    EXPECT_EQ(
        runTyped("setpriv --reuid=65534 --regid=65534 --clear-groups isdnta scan --port " + device),
        8)
        << out() << err();
    // The device named as the port is not repeated as its DEVICE.
    const std::vector<std::string> r = row(device);
    ASSERT_EQ(r.size(), 2u) << out();
    EXPECT_EQ(r[1], "no") << out();
    const std::string why = out().substr(out().find("\n" + device + ": not opened: ") + 1);
    EXPECT_NE(why.find("owner root, group root, mode 0600"), std::string::npos) << out();
    EXPECT_EQ(why.find("Add your user"), std::string::npos) << out();
    EXPECT_LT(out().find('\n'), 80u) << out();
}

// A mistyped command is a usage error that names the command meant, not a
// window that opens and scans; with no display the window says so in one
// line instead of Qt's abort; a device that is not there is named as
// missing, with the serial devices that are.
TEST_F(ShellTest, TyposMissingDisplaysAndDevicesAreSaidPlainly) {
    EXPECT_EQ(run({"upgarde", "--all", "fw.abs"}), 2);
    EXPECT_NE(err().find("unknown command \"upgarde\"; did you mean \"isdnta "
                         "upgrade\"?"),
              std::string::npos)
        << err();

    extraEnv_ = {{"DISPLAY", std::nullopt},
                 {"WAYLAND_DISPLAY", std::nullopt},
                 {"QT_QPA_PLATFORM", std::nullopt}};
    EXPECT_EQ(run({"AUTOOFF"}), 2);
    EXPECT_EQ(err(),
              "isdnta: no display to open the window on: DISPLAY is not set; the shell commands "
              "need none (isdnta help)\n");
    extraEnv_.clear();

    EXPECT_EQ(run({"scan", "--port", "/dev/isdnta-test-nothing"}), 8) << err();
    EXPECT_NE(out().find("no such device: /dev/isdnta-test-nothing; serial devices present: "),
              std::string::npos)
        << out();
}

// On a terminal each port's live line counts every second, also through the
// erase's 12 s in which the run tells nothing: the time gone up, the time
// the whole run still takes down. One port runs in the program itself, two
// in worker processes (on adapters of their own), both commands at once.
// Each run is stopped once its erase is over: how a whole run ends on a
// terminal is ShellClockTest's, and in workers UpgradesEveryAdapterInParallel's.
TEST_F(ShellTest, TheLiveLinesCountEverySecondOnATerminal) {
    for (int n = 1; n <= 3; ++n)
        startSim(n);
    const std::string fw = firmware(8 * 16);
    struct Watched {
        bool workers = false;
        std::string port;
        std::unique_ptr<Pty> terminal = std::make_unique<Pty>();
        std::unique_ptr<ChildProcess> app;
        std::string screen;
        // Each line drawn for the port in the erase: its two clocks in seconds.
        std::vector<std::pair<int, int>> erase;
        bool erased = false;  // a line of the port's next step drawn
    };
    std::vector<Watched> runs(2);
    runs[1].workers = true;
    for (Watched& w : runs) {
        w.port = w.workers ? "COM2" : "COM1";
        ASSERT_FALSE(w.terminal->slave().empty());
        errTo_ = w.terminal->slave();
        start(w.workers
                  ? std::vector<std::string>{"upgrade", "--port", "COM2", "--port", "COM3", fw}
                  : std::vector<std::string>{"upgrade", "--port", "COM1", fw},
              dir_ + "/out-" + w.port);
        w.app = std::move(app_);
    }
    const auto seconds = [](const std::string& clock) {
        const auto colon = clock.find(':');
        return std::stoi(clock.substr(0, colon)) * 60 + std::stoi(clock.substr(colon + 1));
    };
    const auto end = std::chrono::steady_clock::now() + kRunTimeout;
    const auto watching = [&] {
        return std::any_of(runs.begin(), runs.end(),
                           [](Watched& w) { return !w.erased && !w.app->waitExit(0ms); });
    };
    while (watching() && std::chrono::steady_clock::now() < end) {
        for (Watched& w : runs) {
            if (w.erased)
                continue;
            w.screen += w.terminal->readSome(50);
            const std::string& port = w.port;
            for (std::size_t at; (at = w.screen.find('\n')) != std::string::npos;) {
                std::string line = w.screen.substr(0, at);
                w.screen.erase(0, at + 1);
                if (const auto k = line.rfind("\x1b[2K"); k != std::string::npos)
                    line.erase(0, k + 4);
                // "COM1  erase  Erasing .......  0:05  0:55 left, keep the adapter on"
                if (!line.starts_with(port + "  erase  ") ||
                    line.find("Erasing") == std::string::npos) {
                    w.erased = w.erased || (!w.erase.empty() && line.starts_with(port + "  ") &&
                                            !line.starts_with(port + "  erase  "));
                    continue;
                }
                const auto left = line.rfind(" left");
                const auto leftAt = line.rfind("  ", left) + 2;
                const auto goneAt = line.rfind("  ", leftAt - 3) + 2;
                w.erase.emplace_back(seconds(line.substr(goneAt, leftAt - 2 - goneAt)),
                                     seconds(line.substr(leftAt, left - leftAt)));
            }
            if (w.erased)
                w.app->signal(SIGINT);  // its point seen
        }
    }
    for (Watched& w : runs) {
        const bool workers = w.workers;
        EXPECT_TRUE(w.erased) << workers << ": the erase did not end";
        if (!w.erased)
            w.app->signal(SIGINT);
        EXPECT_EQ(w.app->waitExit(30s), 130) << workers;
        ASSERT_FALSE(w.erase.empty()) << workers << ": no erase drawn";
        // Every second of the 12 s has its line, the clocks summing to the
        // same whole run throughout.
        std::vector<int> gone;
        for (const auto& [g, l] : w.erase) {
            if (gone.empty() || gone.back() != g)
                gone.push_back(g);
            EXPECT_NEAR(g + l, w.erase.front().first + w.erase.front().second, 1) << workers;
        }
        EXPECT_GE(gone.size(), 11u) << workers;
        for (std::size_t k = 1; k < gone.size(); ++k)
            EXPECT_EQ(gone[k], gone[k - 1] + 1) << workers;
    }
}

// What the program draws on `terminal` until it has ended, into `tty`;
// `each` after every read.
void watch(ChildProcess& app, Pty& terminal, Terminal80& tty,
           const std::function<void()>& each = {}) {
    const auto end = std::chrono::steady_clock::now() + kRunTimeout;
    bool exited = false;
    while (std::chrono::steady_clock::now() < end) {
        exited = exited || app.waitExit(0ms).has_value();
        const std::string got = terminal.readSome();
        if (got.empty()) {
            if (exited)
                break;
            continue;
        }
        tty.take(got);
        if (each)
            each();
    }
}

// The device hangs up while the live line is on the terminal: the driver
// says so from its worker thread, and that line stays whole above the live
// line and the table, not drawn over by the next redraw.
TEST_F(ShellTest, ADriversLineStandsWholeAboveTheLiveLine) {
    startSim(1, {"--vanish-on", "ATI"});
    Pty terminal;
    ASSERT_FALSE(terminal.slave().empty());
    errTo_ = terminal.slave();
    start({"scan", "--port", "COM1"}, terminal.slave());
    Terminal80 tty;
    watch(*app_, terminal, tty);
    ASSERT_TRUE(app_->waitExit(kRunTimeout).has_value());
    EXPECT_FALSE(tty.drawn.empty()) << "no live line drawn";
    const std::string screen = tty.screen();
    const std::string said =
        "\nisdnta: " + ports_[1] + ": the device hung up or was unplugged; port closed\n";
    const auto at = ("\n" + screen).find(said);
    EXPECT_NE(at, std::string::npos) << screen;
    EXPECT_LT(at, ("\n" + screen).find("\nPORT  ")) << screen;
}

// Adapters behind a terminal server, on both kinds of network port: each is
// scanned and given settings as a local one; a reply line led by a 0xFF
// (telnet's IAC) still identifies the adapter. Upgraded there, to the exact
// image and to the end, they are UpgradesEveryAdapterInParallel's COM4 to
// COM8. A server that refuses is told as a port that could not be opened.
TEST_F(ShellTest, AdaptersOnATerminalServerAreScannedAndSet) {
    const std::string conf1 = dir_ + "/ta1.conf", conf2 = dir_ + "/ta2.conf";
    const Ser2net server(dir_, {{Ser2net::Kind::Rfc2217, startSim(1, {"--settings", conf1})},
                                {Ser2net::Kind::Tcp, startSim(2, {"--settings", conf2})},
                                {Ser2net::Kind::Rfc2217, startSim(3, {"--noise", "FF"})}});
    if (!server.installed())
        GTEST_SKIP() << "ser2net is not installed";
    ports_.clear();  // only the server stands for the adapters
    const std::vector<std::string>& urls = server.urls();

    // The third adapter's reply lines start with its noise byte, as a local
    // port would give them, shown as the byte it is.
    const std::string noise = "\\xff";
    for (const std::string& url : urls) {
        EXPECT_EQ(run({"scan", "--port", url}), 0) << out() << err();
        EXPECT_EQ(row(url),
                  (std::vector<std::string>{url, "yes", (url == urls[2] ? noise : "") + kOld}))
            << out();
    }

    const std::string profile =
        written(dir_ + "/p.ini", "[settings]\nswitch_type = 9\nspid1 = 0123\nmsn1 = 5551234\n");
    EXPECT_EQ(run({"settings", "set", "--port", urls[0], "--port", urls[1], profile}), 0) << err();
    for (const std::string& conf : {conf1, conf2}) {
        EXPECT_NE(fileText(conf).find("switchtype=9"), std::string::npos) << fileText(conf);
        EXPECT_NE(fileText(conf).find("spid0=0123"), std::string::npos) << fileText(conf);
    }

    const std::string nobody = "rfc2217://127.0.0.1:" + std::to_string(freeTcpPort());
    EXPECT_EQ(run({"scan", "--port", nobody}), 8) << out() << err();
    EXPECT_NE(err().find("cannot open " + nobody + ": Connection refused"), std::string::npos)
        << err();
    EXPECT_EQ(row(nobody), (std::vector<std::string>{nobody, "no"})) << out();
    EXPECT_NE(out().find("\n" + nobody + ": not opened: could not be opened: Connection refused\n"),
              std::string::npos)
        << out();
}

// The terminal server switched off mid-transfer: each run stops within a
// second, told as the server closing the connection with the adapter left
// erased and waiting, each port named once, and nothing hangs.
TEST_F(ShellTest, ATerminalServerGoneMidTransferStopsTheRunsAtOnce) {
    Ser2net server(dir_, {{Ser2net::Kind::Rfc2217, startSim(1, {"--baud", "9600"})},
                          {Ser2net::Kind::Tcp, startSim(2, {"--baud", "9600"})}});
    if (!server.installed())
        GTEST_SKIP() << "ser2net is not installed";
    ports_.clear();
    const std::vector<std::string>& urls = server.urls();
    start({"upgrade", "--port", urls[0], "--port", urls[1], firmware(8192)});
    // Each run's progress on stderr: "<time> <url> line 0/514 0%".
    const auto said = [this](const std::string& url, const std::string& what) {
        return err().find(" " + url + " " + what) != std::string::npos;
    };
    const auto until = [](auto done, std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(10ms);
        return done();
    };
    ASSERT_TRUE(until([&] { return said(urls[0], "line ") && said(urls[1], "line "); }, 120s))
        << err();

    server.stop();
    const auto stopped = std::chrono::steady_clock::now();
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(until([&] { return said(url, "device gone: "); }, 20s)) << err();
        EXPECT_LE(std::chrono::steady_clock::now() - stopped, 1s) << err();
    }
    EXPECT_EQ(app_->waitExit(20s), 5) << "the run hangs\n" << err();
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        // A URL is its own device: the table has no DEVICE column to repeat it.
        ASSERT_GE(row(url).size(), 2u) << out();
        EXPECT_EQ(row(url)[1], "device gone (left erased)") << out();
        EXPECT_NE(out().find(url + ": device gone: the server closed the connection at line "),
                  std::string::npos)
            << out();
        EXPECT_NE(out().find(url + ": the adapter is left without whole firmware, waiting for "
                                   "the rest of it: switch it off and on"),
                  std::string::npos)
            << out();
        // The worker's own line, naming its port once.
        const std::string closed =
            "isdnta: " + url + ": the server closed the connection; port closed";
        const auto at = err().find(closed);
        ASSERT_NE(at, std::string::npos) << err();
        const auto begins = err().rfind('\n', at) + 1;
        EXPECT_EQ(err().substr(begins, at - begins).find(url), std::string::npos) << err();
    }
}

// The processor time a process has used so far (user and system).
std::chrono::milliseconds cpuTime(pid_t pid) {
    const std::string stat = fileText("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int i = 3; i < 14; ++i)  // from the state to utime
        rest >> field;
    long long user = 0, system = 0;
    rest >> user >> system;
    return std::chrono::milliseconds((user + system) * 1000 / sysconf(_SC_CLK_TCK));
}

// Ctrl-C while the last lines are still on their way (a slow line behind a
// pty whose buffer is full, so the driver's own queue holds them): the
// program ends at once, and the wait before it costs next to no processor.
TEST_F(ShellTest, CtrlCInTheWaitAfterTheLastLineEndsAtOnce) {
    startSim(1, {"--baud", "2400"});
    const std::string fw = firmware(32768);  // 88 KB: more than the pty holds
    start({"upgrade", "--port", "COM1", "--json", fw});
    const auto lastLine = [this] {
        for (const QJsonObject& o : jsonLines(out()))
            if (o["event"] == "line" && o["line"] == o["lines"])
                return true;
        return false;
    };
    const auto end = std::chrono::steady_clock::now() + kRunTimeout;
    while (!lastLine() && std::chrono::steady_clock::now() < end && !app_->waitExit(0ms))
        std::this_thread::sleep_for(20ms);
    ASSERT_TRUE(lastLine()) << out() << err();
    std::this_thread::sleep_for(500ms);  // the last line handed over, the wait begun

    const auto cpu0 = cpuTime(app_->pid());
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(3s);
    const auto waited = std::chrono::steady_clock::now() - t0;
    const auto cpu = cpuTime(app_->pid()) - cpu0;
    EXPECT_LT(cpu * 20, waited) << cpu.count() << " ms of processor in the wait";
    ASSERT_EQ(out().find("Upgrade over,wait"), std::string::npos) << "the wait was over";

    app_->signal(SIGINT);
    const auto signalled = std::chrono::steady_clock::now();
    EXPECT_EQ(app_->waitExit(10s), 130) << err();
    EXPECT_LE(std::chrono::steady_clock::now() - signalled, 500ms);
}

// Ctrl-C while a terminal server takes the connection but says nothing (the
// open waits up to 3 s for its answer): the program ends at once, in the
// scan and in an upgrade.
TEST_F(ShellTest, CtrlCWhileAServerSaysNothingEndsAtOnce) {
    int port = 0;
    const int silent = listeningOnLoopback(&port);  // the kernel accepts; nobody answers
    const std::string url = "rfc2217://127.0.0.1:" + std::to_string(port);
    const std::string fw = firmware(16384);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"scan", "--port", url},
          std::vector<std::string>{"upgrade", "--port", url, fw}}) {
        SCOPED_TRACE(args[0]);
        start(args);
        std::this_thread::sleep_for(1s);
        ASSERT_FALSE(app_->waitExit(0ms)) << err();
        app_->signal(SIGINT);
        const auto signalled = std::chrono::steady_clock::now();
        EXPECT_EQ(app_->waitExit(10s), 130) << err();
        EXPECT_LE(std::chrono::steady_clock::now() - signalled, 500ms);
        EXPECT_EQ(err().find("cannot open"), std::string::npos) << err();
    }
    ::close(silent);
}

}  // namespace
}  // namespace isdnta::test
