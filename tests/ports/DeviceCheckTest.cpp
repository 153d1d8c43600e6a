// DeviceCheck: the /proc walk over a made-up tree, lock files, the check as
// an ordinary user, and the words a failure is put into. The walk over the
// real /proc is in SerialPortDriverTest, with a real holder.
#include "platform/DeviceCheck.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "support/ChildProcess.h"
#include "support/LockFiles.h"
#include "support/Pty.h"
#include "support/ScratchDir.h"

namespace isdnta::qt {

void PrintTo(const DeviceHolder& h, std::ostream* os) {
    *os << h.program << " (pid " << h.pid << ")";
}

namespace {

namespace fs = std::filesystem;
using Kind = OpenFailure::Kind;

// One process of the made-up /proc: its open files and its name.
struct FakeProcess {
    const char* entry;                                     // the directory's name under the root
    std::vector<std::pair<const char*, std::string>> fds;  // fd -> link target
    const char* comm;                                      // null: no comm file
    bool holds;                                            // expected
    const char* program;                                   // expected name
    std::vector<std::pair<const char*, std::string>> fdinfo = {};  // fd -> its fdinfo
};

class DeviceCheckTest : public test::ScratchDirTest {
  protected:
    DeviceCheckTest() : ScratchDirTest("devcheck") {}

    void write(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << text;
    }
    // Lays the tree out under root; the holders it should yield.
    std::vector<DeviceHolder> lay(const std::string& root, const std::vector<FakeProcess>& tree) {
        std::vector<DeviceHolder> expected;
        for (const FakeProcess& p : tree) {
            const std::string dir = root + "/" + p.entry;
            fs::create_directories(dir);
            if (!p.fds.empty())
                fs::create_directories(dir + "/fd");
            for (const auto& [fd, target] : p.fds)
                fs::create_symlink(target, dir + "/fd/" + fd);
            for (const auto& [fd, text] : p.fdinfo)
                write(dir + "/fdinfo/" + fd, text);
            if (p.comm)
                write(dir + "/comm", p.comm);
            if (p.holds)
                expected.push_back({std::atoi(p.entry), p.program});
        }
        return expected;
    }
};

unsigned long long rdevOf(const char* path) {
    struct stat st {};
    ::stat(path, &st);
    return st.st_rdev;
}

TEST_F(DeviceCheckTest, HoldersAreTheOtherProcessesWithTheDeviceOnAnFd) {
    const int self = 300;
    const std::vector<FakeProcess> tree = {
        {"100", {{"0", "/dev/zero"}, {"3", "/dev/null"}}, "minicom\n", true, "minicom"},
        {"200", {{"1", "/dev/zero"}}, "other\n", false, ""},
        {"300", {{"4", "/dev/null"}}, "isdnta\n", false, ""},  // ourselves
        {"400", {{"5", "/dev/null"}}, nullptr, true, ""},      // name not readable
        {"500", {}, "nofds\n", false, ""},                     // fd not readable
        {"600", {{"7", "socket:[123]"}, {"8", "pipe:[9]"}}, "net\n", false, ""},
        {"700", {{"3", "/dev/null"}}, "odd\rname\n", true, "odd?name"},
        {"800", {{"2", "/"}}, "dir\n", false, ""},              // not a device
        {"sys", {{"3", "/dev/null"}}, "notapid\n", false, ""},  // no pid
        {"1x", {{"3", "/dev/null"}}, "notapid\n", false, ""},
    };
    const std::string root = dir_ + "/proc";
    const std::vector<DeviceHolder> expected = lay(root, tree);
    fs::create_directory_symlink("100", root + "/self");

    EXPECT_EQ(deviceHolders(root, rdevOf("/dev/null"), self), expected);
    EXPECT_TRUE(deviceHolders(root, rdevOf("/dev/full"), self).empty());
    EXPECT_TRUE(deviceHolders(dir_ + "/none", rdevOf("/dev/null"), self).empty());
}

// socat serving a pseudo-terminal keeps its slave open as well as its
// master: it provides the device and is no holder. A master of another
// pseudo-terminal, or one whose fdinfo cannot be read, makes no provider.
TEST_F(DeviceCheckTest, TheMasterOfTheSamePseudoTerminalProvidesIt) {
    test::Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    const std::string slave = pty.slave();
    const unsigned index = static_cast<unsigned>(std::stoul(slave.substr(slave.rfind('/') + 1)));
    auto fdinfo = [](unsigned n) {
        return "pos:\t0\nflags:\t02\nmnt_id:\t23\nino:\t89\ntty-index:\t" + std::to_string(n) +
               "\n";
    };
    const std::string plain = "pos:\t0\nflags:\t02\nmnt_id:\t23\nino:\t4\n";
    const std::vector<FakeProcess> tree = {
        {"100",
         {{"5", "/dev/ptmx"}, {"6", slave}},
         "socat\n",
         false,
         "",
         {{"5", fdinfo(index)}, {"6", plain}}},
        {"110",
         {{"6", slave}, {"9", "/dev/pts/ptmx"}},
         "socat\n",
         false,
         "",
         {{"6", plain}, {"9", fdinfo(index)}}},
        {"120", {{"5", "/dev/ptmx"}}, "isdnta-sim\n", false, "", {{"5", fdinfo(index)}}},
        {"200",
         {{"5", "/dev/ptmx"}, {"6", slave}},
         "other\n",
         true,
         "other",
         {{"5", fdinfo(index + 1)}, {"6", plain}}},
        {"300", {{"0", slave}}, "sleep\n", true, "sleep", {{"0", plain}}},
        {"400", {{"5", "/dev/ptmx"}, {"6", slave}}, "unread\n", true, "unread"},
    };
    const std::string root = dir_ + "/proc";
    EXPECT_EQ(deviceHolders(root, rdevOf(slave.c_str()), 1), lay(root, tree));
}

TEST_F(DeviceCheckTest, LockFileNamesALiveHolderOtherThanUs) {
    test::ChildProcess other({"/bin/sh", "-c", "echo $$ && exec sleep 60"}, {}, {true, {}});
    const auto line = other.readLine(std::chrono::seconds(20));
    ASSERT_TRUE(line.has_value());
    const int pid = std::stoi(*line);
    const std::string holder = *line, self = std::to_string(::getpid());
    const std::string proc = dir_ + "/proc", a = dir_ + "/a", b = dir_ + "/b";
    write(proc + "/" + holder + "/comm", "minicom\n");
    fs::create_directories(a);
    fs::create_directories(b);
    struct Case {
        const char* what;
        std::string file;  // under a or b
        std::string text;
        bool found;
    };
    const Case cases[] = {
        {"ASCII pid, device path", a + "/LCK..pts_77", "     " + holder + "\n", true},
        {"pid, app and host lines", a + "/LCK..pts_77", holder + "\nminicom\nhost\n", true},
        {"binary pid", a + "/LCK..pts_77", test::lockText(test::LockFormat::Binary, pid, ""), true},
        {"last part of the path, second directory", b + "/LCK..77", holder, true},
        {"not a pid", a + "/LCK..pts_77", "garbage\n", false},
        {"no such process", a + "/LCK..pts_77", "999999999\n", false},
        {"our own lock", a + "/LCK..pts_77", self, false},
        {"another device's lock", a + "/LCK..pts_78", holder, false},
    };
    for (const Case& c : cases) {
        write(c.file, c.text);
        const auto found = lockHolder("/dev/pts/77", {a, b}, proc);
        if (c.found) {
            ASSERT_TRUE(found.has_value()) << c.what;
            EXPECT_EQ(*found, (DeviceHolder{pid, "minicom"})) << c.what;
        } else {
            EXPECT_FALSE(found.has_value()) << c.what;
        }
        fs::remove(c.file);
    }
}

// Every format serial programs write, and binary pids whose bytes happen to
// read as digits (12596 is "41" and two zero bytes).
TEST_F(DeviceCheckTest, LockFilePidInEveryFormat) {
    auto binary = [](std::int32_t pid) {
        return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
    };
    const std::pair<std::string, std::optional<long>> cases[] = {{"     1234\n", 1234},
                                                                 {"1234\nminicom\nhost\n", 1234},
                                                                 {"123\n", 123},
                                                                 {binary(1234), 1234},
                                                                 {binary(12596), 12596},
                                                                 {"  77", 77},
                                                                 {"garbage\n", std::nullopt},
                                                                 {"", std::nullopt}};
    for (const auto& [text, pid] : cases) {
        write(dir_ + "/LCK..x", text);
        EXPECT_EQ(lockFilePid(dir_ + "/LCK..x"), pid) << text.size() << " bytes";
    }
}

TEST_F(DeviceCheckTest, MissingDevices) {
    write(dir_ + "/file", "");
    for (const std::string& path :
         {dir_ + "/nothing", dir_ + "/file/below", std::string("ttyNONE9")}) {
        const OpenFailure f = checkDevice(path);
        EXPECT_EQ(f.kind, Kind::Missing) << path;
        EXPECT_EQ(f.device, path);
    }
}

TEST(DeviceCheck, AFreeDeviceHasNothingInTheWay) {
    test::Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    const std::string slave = pty.slave();
    EXPECT_EQ(checkDevice(slave).kind, Kind::None);
    // Ours alone: our own process does not count as another program.
    const int fd = ::open(slave.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(checkDevice(slave).kind, Kind::None);
    ::close(fd);
}

// The terminal this program runs in is no port, whatever it is called: the
// scan's commands would go to its user. A child process leads a session of
// its own on a pseudo-terminal and checks its names.
TEST_F(DeviceCheckTest, TheTerminalThisProgramRunsInIsNoPort) {
    test::Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    const std::string slave = pty.slave(), link = dir_ + "/ttyOWN";
    fs::create_symlink(slave, link);
    const std::string own = "the terminal this program runs in, not a serial port";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Its first terminal opened becomes the session's.
        std::string said = "no terminal of its own";
        const int fd = ::setsid() < 0 ? -1 : ::open(slave.c_str(), O_RDWR);
        if (fd >= 0 && ::tcgetpgrp(fd) == ::getpid()) {
            said.clear();
            for (const std::string& name : {std::string("/dev/tty"), slave, link})
                said += checkDevice(name).detail + "|";
        }
        (void)!::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buf[512];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, static_cast<std::size_t>(n));
    ::close(out[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(said, own + "|" + own + "|" + own + "|");
    // Not this process's terminal: a port like any other.
    EXPECT_EQ(checkDevice(slave).kind, Kind::None);
}

// Which character devices are terminals the kernel's table of terminal
// drivers tells, without opening them; where it cannot be read, the open
// tells (SerialPortDriverTest).
TEST_F(DeviceCheckTest, TheKernelsTableOfTerminalDriversTellsWhatIsOne) {
    test::Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    const std::string slave = pty.slave(), index = slave.substr(slave.rfind('/') + 1);
    const std::string none = "not a serial port (no terminal device)";
    const struct {
        const char* what;
        std::optional<std::string> table;  // nullopt: none to read
        std::string pty, null;             // what the check says of each
    } cases[] = {
        {"the pseudo-terminals' range",
         "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
         "serial               /dev/ttyS       4      64 serial\n"
         "pty_slave            /dev/pts      136 0-1048575 pty:slave\n",
         "", none},
        {"that one minor", "pty_slave /dev/pts 136 " + index + " pty:slave\n", "", none},
        {"no pseudo-terminals", "serial /dev/ttyS 4 64-95 serial\n", none, none},
        {"no table", std::nullopt, "", ""},
    };
    for (const auto& c : cases) {
        const std::string proc = dir_ + "/proc-" + std::to_string(&c - cases);
        fs::create_directories(proc);
        if (c.table)
            write(proc + "/tty/drivers", *c.table);
        EXPECT_EQ(checkDevice(slave, proc).detail, c.pty) << c.what;
        EXPECT_EQ(checkDevice("/dev/null", proc).detail, c.null) << c.what;
    }
}

// As an ordinary user, what the check before the open and open(2) itself
// say: no permission, with the group that may use the device named when its
// members may read and write it; held for exclusive use (TIOCEXCL, which
// stops all but root) by a process of another user.
TEST_F(DeviceCheckTest, AsAnOrdinaryUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    test::Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    const std::string slave = pty.slave();
    struct stat st {};
    ASSERT_EQ(::stat(slave.c_str(), &st), 0);
    const std::string tty = ::getgrgid(st.st_gid)->gr_name;
    // Without permission, also whose the device is and its mode.
    const std::string owner = ::getpwuid(st.st_uid)->pw_name;
    auto answer = [&](Kind kind, const std::string& group, unsigned mode = 0) {
        std::string text = std::to_string(static_cast<int>(kind)) + " " + group;
        return mode ? text + " " + owner + " " + tty + " " + modeText(mode) : text;
    };
    auto told = [](const OpenFailure& f) {
        std::string text = std::to_string(static_cast<int>(f.kind)) + " " + f.group;
        return f.kind == Kind::Permission
                   ? text + " " + f.owner + " " + f.ownerGroup + " " + modeText(f.mode)
                   : text;
    };
    const struct {
        mode_t mode;
        bool exclusive;  // this process holds it with TIOCEXCL
        std::string check, probe;
    } cases[] = {
        {0660, false, answer(Kind::Permission, tty, 0660), answer(Kind::Permission, tty, 0660)},
        {0600, false, answer(Kind::Permission, "", 0600), answer(Kind::Permission, "", 0600)},
        {0640, false, answer(Kind::Permission, "", 0640), answer(Kind::Permission, "", 0640)},
        {0666, false, answer(Kind::None, ""), answer(Kind::None, "")},
        // Another user's fds are not ours to read: only open(2) tells.
        {0666, true, answer(Kind::None, ""), answer(Kind::Busy, "")},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(::chmod(slave.c_str(), c.mode), 0);
        const int held = c.exclusive ? ::open(slave.c_str(), O_RDWR | O_NOCTTY) : -1;
        if (c.exclusive) {
            ASSERT_EQ(::ioctl(held, TIOCEXCL), 0);
        }
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            std::string said = "setuid failed";
            if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
                const OpenFailure check = checkDevice(slave), probe = probeOpen(slave);
                said = told(check) + "|" + told(probe);
            }
            (void)!::write(out[1], said.data(), said.size());
            ::_exit(0);
        }
        ::close(out[1]);
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        ::close(out[0]);
        ::waitpid(child, nullptr, 0);
        if (held >= 0)
            ::close(held);
        EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0),
                  c.check + "|" + c.probe)
            << std::oct << c.mode << (c.exclusive ? " exclusive" : "");
    }
}

TEST(DeviceCheck, DescribesEachFailure) {
    auto failure = [](Kind kind, std::string group, std::string program, int pid,
                      std::string detail) {
        OpenFailure f;
        f.kind = kind;
        f.device = "/dev/ttyUSB0";
        f.group = std::move(group);
        f.program = std::move(program);
        f.pid = pid;
        f.detail = std::move(detail);
        return f;
    };
    const std::pair<OpenFailure, std::string> cases[] = {
        {failure(Kind::Missing, "", "", 0, ""), "no such device"},
        {failure(Kind::Permission, "dialout", "", 0, ""),
         "no permission to use the device (join the group dialout and log in again)"},
        {failure(Kind::Permission, "", "", 0, ""), "no permission to use the device"},
        {[&] {
             OpenFailure f = failure(Kind::Permission, "", "", 0, "");
             f.owner = f.ownerGroup = "root";
             f.mode = 0600;
             return f;
         }(),
         "no permission to use the device, and no group may use it (owner root, group root, "
         "mode 0600); it needs a group of serial users, e.g. a udev rule with "
         "GROUP=\"dialout\", MODE=\"0660\""},
        {failure(Kind::Busy, "", "minicom", 1234, ""),
         "in use by another program (minicom, pid 1234)"},
        {failure(Kind::Busy, "", "", 1234, ""), "in use by another program (pid 1234)"},
        {failure(Kind::Busy, "", "", 0, ""), "in use by another program"},
        {failure(Kind::Other, "", "", 0, "Input/output error"), "Input/output error"},
        {failure(Kind::Other, "", "", 0, ""), "failed"},
    };
    for (const auto& [f, text] : cases)
        EXPECT_EQ(describe(f), text);
}

}  // namespace
}  // namespace isdnta::qt
