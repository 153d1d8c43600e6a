// DeviceCheck: why a serial device cannot be had, found out from the system
// itself rather than from the serial library's error code, which calls a
// held lock a "permission error".
//
// How it works: checkDevice() looks before the device is opened, so that a
// device in another program's hands is not touched at all: stat() finds a
// missing device, and one that is no character device, none that the
// kernel's table of terminal drivers (<proc>/tty/drivers) serves, or the
// terminal this process runs in (/dev/tty, or the device TIOCGDEV names
// behind it) is no serial port; faccessat() finds one this user may not read
// and write (with the group that may, the one to join, and the device's
// owner, group and mode for when no group may), and deviceHolders()
// one that another process holds open. deviceHolders() walks <proc>/<pid>/fd/*,
// skipping our own pid and whatever this user may not read, and matches the
// character device behind each fd opened under /dev against the device's
// st_rdev; the program's name is <proc>/<pid>/comm. A process that also holds
// the master of that same pseudo-terminal (an fd on /dev/ptmx whose fdinfo
// says tty-index: N for /dev/pts/N) provides the device, as socat does, and
// is no holder. The open files of another user's processes (and with hidepid
// the processes themselves) are root's to see only, and programs that open
// the device after the check are not seen; a held lock file or flock still
// stops the open then. lockHolder() reads the pid from a lock file
// LCK..<name> (decimal text, Qt's lines, or a binary int) and names its holder
// while that process lives (not when it is ours: two ports may name one
// device); checkDevice() counts it as in use, since the serial library
// would delete a lock it takes for stale. TerminalHold opens the device as
// the port will be opened and keeps it open until the port's own open is
// done, so that a device that isatty() refuses is refused before a byte goes
// out, without dropping the line in between.
// probeOpen() asks open(2) itself when the serial library's open failed and
// nothing above explains it: a security module may refuse what the mode bits
// allow, and TIOCEXCL gives EBUSY. describe() puts a failure into words for
// stderr.
//
// Interface:
//   devicePath(name)                      a bare name is one under /dev
//   realDevice(name)                      through its links (by-id names)
//   deviceHolders(proc, rdev, self)       processes holding that device open
//   lockFilePid(path)                     the pid a lock file holds, any format
//   lockHolder(device, dirs, proc)        the live process a lock file names
//   removeLocksOf(device, pid, dirs)      the lock files a dead process left
//   checkDevice(device, proc, dirs)       Missing, Permission, Busy, Other, or None
//   TerminalHold(device).failure()        Other when it opens and is no terminal
//   probeOpen(device)                     what open(2) says of it
//   describe(failure)                     "in use by another program (sleep, pid 42)"
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/Comm.h"

namespace isdnta {

struct DeviceHolder {
    int pid = 0;
    std::string program;  // empty when its name cannot be read
    bool operator==(const DeviceHolder&) const = default;
};

std::string devicePath(const std::string& name);
// The device node a name leads to, so that a /dev/serial/by-id/ link is
// locked and checked as the device itself (LCK..ttyUSB0); the name as it is
// when it leads nowhere.
std::string realDevice(const std::string& name);

std::vector<DeviceHolder> deviceHolders(const std::string& procRoot, unsigned long long rdev,
                                        int selfPid);

// The lock directories searched by default, in the order serial programs use.
const std::vector<std::string>& lockDirectories();
std::optional<long> lockFilePid(const std::string& path);
std::optional<DeviceHolder> lockHolder(const std::string& device,
                                       const std::vector<std::string>& dirs,
                                       const std::string& procRoot);
// A worker killed before it closed its port leaves its lock file; only a
// lock naming that very process goes.
void removeLocksOf(const std::string& device, long pid,
                   const std::vector<std::string>& dirs = lockDirectories());

OpenFailure checkDevice(const std::string& device, const std::string& procRoot = "/proc",
                        const std::vector<std::string>& lockDirs = lockDirectories());

class TerminalHold {
  public:
    explicit TerminalHold(const std::string& device);
    ~TerminalHold();
    TerminalHold(const TerminalHold&) = delete;
    TerminalHold& operator=(const TerminalHold&) = delete;

    // None also when it did not open: the port's own open tells why.
    OpenFailure failure() const;

  private:
    std::string device_;
    int fd_;
};

OpenFailure probeOpen(const std::string& device);

std::string describe(const OpenFailure& failure);

}  // namespace isdnta
