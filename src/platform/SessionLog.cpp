/*
 * Turns port events into one-line records and appends them to a file. An event enters at port(),
 * directly or through the observer that attach() registers, has its bytes or text escaped by
 * logBytes() or logText(), and leaves through line(), which puts the time in front. The descriptor
 * doubles as the on/off state: while fd_ is negative, port(), attach() and line() do nothing.
 * stop() makes it negative after a failed open or write, and nothing here opens the file again.
 */
#include "platform/SessionLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/Utf8.h"
#include "platform/Say.h"
#include "platform/WriteAll.h"

namespace isdnta {

std::string logBytes(std::string_view bytes, bool spaces) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        // Plain char may be signed: 0xE2 would then be negative, and its shifted value would index
        // before the start of hex.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if ((c > 0x20 && c < 0x7F) || (c == ' ' && !spaces)) {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string logText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = utf8Length(text, i);
        // U+2028 and U+2029 end a line in some editors.
        const std::string_view seq = text.substr(i, n);
        if (n > 1 && !isC1(text, i) && seq != "\xE2\x80\xA8" && seq != "\xE2\x80\xA9") {
            out += seq;
            i += n;
            continue;
        }
        // Only one byte is escaped, even when a longer sequence was turned down above, so the loop
        // advances whatever utf8Length() returned.
        out += logBytes(text.substr(i, 1));
        ++i;
    }
    return out;
}

std::string logTime(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    // Whole seconds towards the past, so a time before 1970 keeps 0..999 ms.
    const auto secs = floor<seconds>(t);
    // One millisecond before 1970 floors to -1 s and leaves 999 here; truncation would give 0 s
    // and -1.
    const auto ms = duration_cast<milliseconds>(t - secs).count();
    const std::time_t tt = system_clock::to_time_t(secs);
    std::tm local{};
    localtime_r(&tt, &local);
    char buf[40];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
    // For a four-digit year strftime() wrote 19 characters, so the dot replaces its terminator at
    // buf[19].
    std::snprintf(buf + n, sizeof buf - n, ".%03d", static_cast<int>(ms));
    return buf;
}

int openOutput(const std::string& path, int flags, mode_t mode) {
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK, mode);
    if (fd < 0)
        return -1;
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        // close() may change errno, which the caller reads after -1.
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

SessionLog::SessionLog(const std::string& path, std::string program, int portCount, DeviceOf device,
                       std::FILE* errors, Clock clock, Framing framing)
    : path_(path),
      program_(std::move(program)),
      device_(std::move(device)),
      errors_(errors),
      clock_(std::move(clock)),
      framing_(framing) {
    if (path.empty())
        return;
    // O_APPEND moves each write to the file's current end, so processes sharing the log do not
    // overwrite one another.
    fd_ = openOutput(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        stop(errno);
        return;
    }
    if (framing_ == Framing::Worker)
        return;
    std::string ports;
    for (int n = 1; n <= portCount; ++n)
        if (device_ && !device_(n).empty())
            ports += (ports.empty() ? "" : ", ") + portName(n);
    line(program_ + " session started, ports: " + (ports.empty() ? "none" : ports));
}

SessionLog::~SessionLog() {
    if (framing_ == Framing::Session)
        line(program_ + " session ended");
    // Tested after the end line, not before: if that write fails, stop() has already closed the
    // descriptor and set it to -1.
    if (fd_ >= 0)
        ::close(fd_);
}

std::string SessionLog::portName(int port) const {
    const std::string device = device_ ? device_(port) : std::string();
    return "COM" + std::to_string(port) + " " + logBytes(device.empty() ? "?" : device, true);
}

void SessionLog::port(PortEvent e, int port, std::string_view bytes) {
    if (fd_ < 0)
        return;
    if (e == PortEvent::Note && port == 0) {
        line(program_ + " note: " + logText(bytes));
        return;
    }
    std::string text = portName(port);
    switch (e) {
        case PortEvent::Open:
            text += " opened";
            break;
        case PortEvent::Close:
            text += " closed";
            break;
        case PortEvent::Tx:
            text += " > " + logBytes(bytes);
            break;
        case PortEvent::Rx:
            text += " < " + logBytes(bytes);
            break;
        case PortEvent::HangUp:
            text += " hung up: " + logText(bytes);
            break;
        case PortEvent::Note:
            text += " note: " + logText(bytes);
            break;
    }
    line(text);
}

void SessionLog::attach(Comm& comm) {
    // Nothing to hear without a file.
    if (fd_ < 0)
        return;
    // The observer holds a bare this and nothing here unregisters it, so the log must outlive the
    // last event comm delivers.
    comm.addObserver([this](PortEvent e, int p, std::string_view b) { port(e, p, b); });
}

void SessionLog::line(std::string_view text) {
    if (fd_ < 0)
        return;
    std::string whole = logTime(clock_()) + " ";
    whole += text;
    whole += '\n';
    // One write for the whole line; the rest again should the kernel take less.
    if (!writeAll(fd_, whole))
        stop(errno);
}

void SessionLog::stop(int err) {
    // Said once: a full disk would otherwise repeat it for every line.
    sayTo(errors_, "isdnta: session log " + path_ + " not written (" +
                       (err ? std::strerror(err) : "write error") + "); session log stopped");
    // After a failed open the constructor comes here with nothing to close.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

}  // namespace isdnta
