// SessionLog: everything sent and received on the ports, as plain text, for
// a technician to send in.
//
// How it works: the file is opened for appending (created with mode 0600: it
// holds subscriber numbers), and every line goes out whole in one write, so
// what happened up to a crash is in the file. Sessions follow one another in
// the same file; each begins and ends with a line of its own. A line is
//
//   2026-12-13 16:20:01.123 isdnta 2.23 session started, ports: COM1 /dev/ttyUSB0, COM3 sim
//   2026-12-13 16:20:01.130 COM3 sim opened
//   2026-12-13 16:20:01.131 COM3 sim > ATI3\r
//   2026-12-13 16:20:01.160 COM3 sim < ATI3\r\r\nISDN TA V2.23\r\n
//   2026-12-13 16:20:01.190 COM3 sim hung up: the device hung up or was unplugged
//   2026-12-13 16:20:01.195 COM3 sim note: upgrade stopped at line 12/3003
//   2026-12-13 16:20:01.200 COM3 sim closed
//   2026-12-13 16:20:09.001 isdnta 2.23 session ended
//
// the local time to the millisecond, then the port and its device, then the
// event: "opened", "closed", ">" and the bytes sent, "<" and the bytes
// received, "hung up:" and why, "note:" and the form's word on a run. Bytes are printable ASCII as
// they are, "\r", "\n", "\\" for a backslash and "\xHH" for any other byte, so one event stays one
// line whatever the adapter sends; a device is written the same way, with a space as "\x20", so the
// fields split at spaces. The program's own words (a note, why a port hung up) are UTF-8 text and
// stay so, in the window's language; only what would break the line (a control character, C1 ones
// and the line and paragraph separators too) or is no UTF-8 is escaped. A note about no port at all
// (a file refused before any port was named) stands under the program's name instead. A session
// with no ports says "ports: none". A file that cannot be opened or written (a FIFO nobody reads, a
// reader that went: EPIPE) is said once on the error stream and the log stops there; the program
// goes on. On stderr it is said through say() (platform/Say.h).
//
// One program run is one session, however many processes it has: the
// shell's workers each open the log within their parent's session
// (Framing::Worker), writing their port lines and no start or end line of
// their own.
//
// Interface:
//   SessionLog(path, program, ports, device, errors, clock, framing)
//                              open, start line (a Session's)
//   ~SessionLog()              end line (a Session's), close
//   port(event, n, bytes)      one port event
//   attach(comm)               hear every event of a serial component
//   logBytes(s), logText(s), logTime(t)    the formatting, for tests
//   openOutput(path, flags, mode)  open(2) that waits for no FIFO reader
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Comm.h"

namespace isdnta {

// Bytes as one line of plain text; spaces too escaped when `spaces` is set.
std::string logBytes(std::string_view bytes, bool spaces = false);
// The program's own text as one line: valid UTF-8 kept, the rest as logBytes.
std::string logText(std::string_view text);
// Local time as "YYYY-MM-DD HH:MM:SS.mmm".
std::string logTime(std::chrono::system_clock::time_point t);
// open(2) of an output file without waiting for a reader: a FIFO nobody
// reads fails at once (ENXIO) instead of stopping the program's start. What
// opens is made blocking again, so a FIFO with a slow reader loses nothing.
// -1 with errno set on failure.
int openOutput(const std::string& path, int flags, mode_t mode);

class SessionLog {
  public:
    using DeviceOf = std::function<std::string(int port)>;  // empty: no such port
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    // Session: the whole run, with its start and end lines; Worker: a worker
    // process within its parent's session, its port lines only.
    enum class Framing { Session, Worker };

    // Nothing is opened or said when path is empty. `program` names the
    // program and its version; ports 1..portCount are listed at the start.
    SessionLog(const std::string& path, std::string program, int portCount, DeviceOf device,
               std::FILE* errors = stderr, Clock clock = &std::chrono::system_clock::now,
               Framing framing = Framing::Session);
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    bool writing() const { return fd_ >= 0; }

    void port(PortEvent e, int port, std::string_view bytes);
    void attach(Comm& comm);

  private:
    void line(std::string_view text);
    void stop(int err);
    std::string portName(int port) const;

    std::string path_;
    std::string program_;
    DeviceOf device_;
    std::FILE* errors_;
    Clock clock_;
    Framing framing_;
    int fd_ = -1;
};

}  // namespace isdnta
