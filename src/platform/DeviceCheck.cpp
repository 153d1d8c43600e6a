#include "platform/DeviceCheck.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string_view>

namespace isdnta {

namespace {

using DirPtr = std::unique_ptr<DIR, int (*)(DIR*)>;

DirPtr openDir(const std::string& path) {
    return DirPtr(::opendir(path.c_str()), ::closedir);
}

bool isNumber(const char* name) {
    const std::size_t n = std::strlen(name);
    return n > 0 && n <= 9 &&
           std::all_of(name, name + n, [](char c) { return c >= '0' && c <= '9'; });
}

// The pid a /proc entry names; 0 for anything else (self, sys, ...).
int pidOf(const char* name) {
    return isNumber(name) ? std::atoi(name) : 0;
}

// A program may give itself any name: keep it on one printable line.
std::string programName(const std::string& commPath) {
    std::ifstream in(commPath);
    std::string name;
    std::getline(in, name);
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            c = '?';
    return name;
}

// N of /dev/pts/N: the kernel numbers every slave under one major.
constexpr unsigned kPtySlaveMajor = 136;

std::optional<unsigned> ptyIndex(unsigned long long rdev) {
    if (major(rdev) != kPtySlaveMajor)
        return std::nullopt;
    return minor(rdev);
}

// The slave a pseudo-terminal master serves, from its fd's fdinfo.
std::optional<unsigned> servedPty(const std::string& fdinfo) {
    std::ifstream in(fdinfo);
    const std::string key = "tty-index:";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0)
            continue;
        const std::size_t at = line.find_first_not_of(" \t", key.size());
        if (at == std::string::npos || !isNumber(line.c_str() + at))
            return std::nullopt;
        return static_cast<unsigned>(std::atol(line.c_str() + at));
    }
    return std::nullopt;
}

struct OpenFiles {
    bool device = false;  // the device itself, on some fd
    bool master = false;  // the master of the pseudo-terminal that it is
};

// What a process has open of the device and, when the device is a
// pseudo-terminal's slave (pty), of its master.
OpenFiles openFiles(const std::string& pidDir, unsigned long long rdev,
                    std::optional<unsigned> pty) {
    OpenFiles found;
    const DirPtr dir = openDir(pidDir + "/fd");
    if (!dir)
        return found;  // not ours to read, or gone meanwhile
    while (const dirent* e = ::readdir(dir.get())) {
        if (!isNumber(e->d_name))
            continue;
        const std::string fd = pidDir + "/fd/" + e->d_name;
        // Only what was opened under /dev: sockets, pipes and files (some of
        // them on a network that may not answer) need no stat.
        char target[16];
        const ssize_t n = ::readlink(fd.c_str(), target, sizeof target);
        if (n < 5 || std::memcmp(target, "/dev/", 5) != 0)
            continue;
        const std::string_view name(target, static_cast<std::size_t>(n));
        if (pty && (name == "/dev/ptmx" || name == "/dev/pts/ptmx")) {
            if (servedPty(pidDir + "/fdinfo/" + e->d_name) == pty) {
                found.master = true;
                break;
            }
            continue;
        }
        struct stat st;
        if (!found.device && ::stat(fd.c_str(), &st) == 0 && S_ISCHR(st.st_mode) &&
            st.st_rdev == rdev) {
            found.device = true;
            if (!pty)
                break;
        }
    }
    return found;
}

// The terminal this process runs in, under any name: /dev/tty itself, or
// the device behind it. fstat() on /dev/tty gives /dev/tty's own number;
// TIOCGDEV gives the device's.
bool isOwnTerminal(unsigned long long rdev) {
    if (rdev == makedev(5, 0))
        return true;
    const int fd = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;  // it has none
    unsigned int dev = 0;
    const bool known = ::ioctl(fd, TIOCGDEV, &dev) == 0;
    ::close(fd);
    // The kernel's own encoding: 12 bits of major, 20 of minor.
    return known && makedev((dev >> 8) & 0xfff, (dev & 0xff) | ((dev >> 12) & 0xfff00)) == rdev;
}

// Whether the kernel has a terminal driver for the device, from the
// table of them in <proc>/tty/drivers ("serial /dev/ttyS 4 64-95 serial");
// unknown when that cannot be read. Nothing is opened: the device may be
// in another program's hands.
std::optional<bool> isTerminalDevice(const std::string& procRoot, unsigned long long rdev) {
    std::ifstream in(procRoot + "/tty/drivers");
    if (!in)
        return std::nullopt;
    const unsigned maj = major(rdev), min = minor(rdev);
    for (std::string line; std::getline(in, line);) {
        // The last three fields: major, minor or range of minors, type.
        std::istringstream fields(line);
        std::vector<std::string> f{std::istream_iterator<std::string>(fields), {}};
        if (f.size() < 3)
            continue;
        const std::string& minors = f[f.size() - 2];
        const std::size_t dash = minors.find('-');
        const unsigned long first = std::strtoul(minors.c_str(), nullptr, 10);
        const unsigned long last = dash == std::string::npos
                                       ? first
                                       : std::strtoul(minors.c_str() + dash + 1, nullptr, 10);
        if (std::strtoul(f[f.size() - 3].c_str(), nullptr, 10) == maj && first <= min &&
            min <= last)
            return true;
    }
    return false;
}

OpenFailure notASerialPort(OpenFailure f, const char* why) {
    f.kind = OpenFailure::Kind::Other;
    f.detail = why;
    return f;
}

constexpr const char* kNoTerminal = "not a serial port (no terminal device)";

// The group whose members may read and write the device, if there is one.
std::string groupThatMay(const struct stat& st) {
    if ((st.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return {};
    std::vector<char> buf(4096);
    group g{};
    group* found = nullptr;
    if (::getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) != 0 || !found)
        return {};
    return found->gr_name;
}

// A name of the user database, or the number where it has none.
std::string userName(uid_t uid) {
    std::vector<char> buf(4096);
    passwd p{};
    passwd* found = nullptr;
    if (::getpwuid_r(uid, &p, buf.data(), buf.size(), &found) == 0 && found)
        return found->pw_name;
    return std::to_string(uid);
}

std::string groupName(gid_t gid) {
    std::vector<char> buf(4096);
    group g{};
    group* found = nullptr;
    if (::getgrgid_r(gid, &g, buf.data(), buf.size(), &found) == 0 && found)
        return found->gr_name;
    return std::to_string(gid);
}

// No permission: the group to join, if joining one would help, and the
// device's owner, group and mode.
void noPermission(OpenFailure& f, const struct stat& st) {
    f.kind = OpenFailure::Kind::Permission;
    f.group = groupThatMay(st);
    f.owner = userName(st.st_uid);
    f.ownerGroup = groupName(st.st_gid);
    f.mode = st.st_mode & 07777;
}

}  // namespace

// The pid a lock file holds: in decimal on its first line, maybe padded
// (UUCP's "     1234\n"; Qt's pid, program and host lines), or as the four
// bytes of a binary int, as older programs wrote it.
std::optional<long> lockFilePid(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char buf[64];
    in.read(buf, sizeof buf);
    const std::string_view text(buf, static_cast<std::size_t>(in.gcount()));
    // Four bytes that are not all text are a binary pid, even when some of
    // them read as digits (pid 12596 is "41" and two zero bytes).
    const bool binary = text.size() == sizeof(std::int32_t) &&
                        text.find_first_not_of("0123456789 \t\r\n") != std::string_view::npos;
    std::string_view line = binary ? std::string_view() : text.substr(0, text.find('\n'));
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos) {
        line = line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
        const std::string digits(line);
        if (isNumber(digits.c_str()))
            return std::atol(digits.c_str());
    }
    if (text.size() == sizeof(std::int32_t)) {
        std::int32_t pid = 0;
        std::memcpy(&pid, text.data(), sizeof pid);
        return pid;
    }
    return std::nullopt;
}

std::string devicePath(const std::string& name) {
    return name.empty() || name[0] == '/' ? name : "/dev/" + name;
}

std::string realDevice(const std::string& name) {
    const std::string path = devicePath(name);
    std::error_code ec;
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    return ec ? path : real.string();
}

std::vector<DeviceHolder> deviceHolders(const std::string& procRoot, unsigned long long rdev,
                                        int selfPid) {
    std::vector<DeviceHolder> out;
    const DirPtr proc = openDir(procRoot);
    if (!proc)
        return out;
    const std::optional<unsigned> pty = ptyIndex(rdev);
    while (const dirent* e = ::readdir(proc.get())) {
        const int pid = pidOf(e->d_name);
        if (pid <= 0 || pid == selfPid)
            continue;
        const std::string dir = procRoot + "/" + e->d_name;
        // One that serves the pseudo-terminal's master provides the device
        // (socat keeps the slave open too); it uses it no more than the
        // emulator does.
        const OpenFiles files = openFiles(dir, rdev, pty);
        if (files.device && !files.master)
            out.push_back({pid, programName(dir + "/comm")});
    }
    std::sort(out.begin(), out.end(),
              [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
    return out;
}

const std::vector<std::string>& lockDirectories() {
    // Also every one the serial library may put its own lock in, so that no
    // lock it would take for stale goes unseen.
    static const std::vector<std::string> dirs = {
        "/var/lock",        "/run/lock",       "/etc/locks", "/var/lock/lockdev",
        "/var/spool/locks", "/var/spool/uucp", "/tmp",       "/var/tmp"};
    return dirs;
}

namespace {

// Serial programs name the lock after the device's name under /dev, with
// '/' as '_' (pts_3), or after its last part.
std::vector<std::string> lockPaths(const std::string& device,
                                   const std::vector<std::string>& dirs) {
    std::string name = devicePath(device);
    if (name.rfind("/dev/", 0) == 0)
        name.erase(0, 5);
    std::replace(name.begin(), name.end(), '/', '_');
    const std::string base = device.substr(device.rfind('/') + 1);
    std::vector<std::string> out;
    for (const std::string& dir : dirs) {
        out.push_back(dir + "/LCK.." + name);
        if (base != name)
            out.push_back(dir + "/LCK.." + base);
    }
    return out;
}

}  // namespace

void removeLocksOf(const std::string& device, long pid, const std::vector<std::string>& dirs) {
    for (const std::string& path : lockPaths(device, dirs))
        if (lockFilePid(path) == pid)
            ::unlink(path.c_str());
}

std::optional<DeviceHolder> lockHolder(const std::string& device,
                                       const std::vector<std::string>& dirs,
                                       const std::string& procRoot) {
    for (const std::string& path : lockPaths(device, dirs)) {
        const std::optional<long> pid = lockFilePid(path);
        if (!pid || *pid <= 0 || *pid > 999999999)
            continue;
        // A lock left by a program that has ended holds nothing.
        if (*pid == ::getpid() || (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno != EPERM))
            continue;
        return DeviceHolder{static_cast<int>(*pid),
                            programName(procRoot + "/" + std::to_string(*pid) + "/comm")};
    }
    return std::nullopt;
}

OpenFailure checkDevice(const std::string& device, const std::string& procRoot,
                        const std::vector<std::string>& lockDirs) {
    OpenFailure f;
    f.device = device;
    const std::string path = devicePath(device);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) {
            f.kind = OpenFailure::Kind::Missing;
        } else if (err == EACCES) {
            f.kind = OpenFailure::Kind::Permission;
        } else {
            f.kind = OpenFailure::Kind::Other;
            f.detail = std::strerror(err);
        }
        return f;
    }
    if (!S_ISCHR(st.st_mode) || isTerminalDevice(procRoot, st.st_rdev) == false)
        return notASerialPort(std::move(f), kNoTerminal);
    // Its user types there: an adapter's commands do not belong in it.
    if (isOwnTerminal(st.st_rdev))
        return notASerialPort(std::move(f), "the terminal this program runs in, not a serial port");
    // The effective ids, as open() will use them.
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK | W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM)) {
        noPermission(f, st);
        return f;
    }
    auto holders = deviceHolders(procRoot, st.st_rdev, static_cast<int>(::getpid()));
    // A live program's lock in any format: the serial library takes one it
    // cannot read, or an old one, for stale and deletes it.
    if (holders.empty()) {
        if (auto holder = lockHolder(realDevice(device), lockDirs, procRoot))
            holders.push_back(std::move(*holder));
    }
    if (!holders.empty()) {
        f.kind = OpenFailure::Kind::Busy;
        f.pid = holders.front().pid;
        f.program = holders.front().program;
    }
    return f;
}

TerminalHold::TerminalHold(const std::string& device)
    : device_(device),
      fd_(::open(devicePath(device).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}

TerminalHold::~TerminalHold() {
    if (fd_ >= 0)
        ::close(fd_);
}

OpenFailure TerminalHold::failure() const {
    OpenFailure f;
    f.device = device_;
    if (fd_ >= 0 && !::isatty(fd_))
        return notASerialPort(std::move(f), kNoTerminal);
    return f;
}

OpenFailure probeOpen(const std::string& device) {
    OpenFailure f;
    f.device = device;
    const std::string path = devicePath(device);
    // Non-blocking: a modem line without carrier must not hold the open.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return f;
    }
    const int err = errno;
    struct stat st;
    switch (err) {
        case EACCES:
        case EPERM:
            f.kind = OpenFailure::Kind::Permission;
            if (::stat(path.c_str(), &st) == 0)
                noPermission(f, st);
            break;
        case EBUSY:
            f.kind = OpenFailure::Kind::Busy;
            break;
        case ENOENT:
        case ENODEV:
        case ENXIO:
            f.kind = OpenFailure::Kind::Missing;
            break;
        default:
            f.kind = OpenFailure::Kind::Other;
            f.detail = std::strerror(err);
            break;
    }
    return f;
}

std::string describe(const OpenFailure& f) {
    using Kind = OpenFailure::Kind;
    switch (f.kind) {
        case Kind::None:
            return {};
        case Kind::Missing:
            return "no such device";
        case Kind::Permission:
            if (!f.group.empty())
                return "no permission to use the device (join the group " + f.group +
                       " and log in again)";
            if (f.owner.empty())
                return "no permission to use the device";
            // Joining a group cannot help: the device must get one.
            return "no permission to use the device, and no group may use it (owner " + f.owner +
                   ", group " + f.ownerGroup + ", mode " + modeText(f.mode) +
                   "); it needs a group of serial users, e.g. a udev rule with "
                   "GROUP=\"dialout\", MODE=\"0660\"";
        case Kind::Busy: {
            std::string s = "in use by another program";
            if (f.pid > 0)
                s += " (" + (f.program.empty() ? "" : f.program + ", ") + "pid " +
                     std::to_string(f.pid) + ")";
            return s;
        }
        case Kind::Other:
            return f.detail.empty() ? "failed" : f.detail;
    }
    return {};
}

}  // namespace isdnta
