// isdnta-sim: the emulated adapter served on a pseudo-terminal.
//
// How it works: openpty() gives a master, which this program reads and
// writes, and a slave, which the client opens as its serial device. The
// slave is put in raw mode (so CR reaches the adapter as CR) and stays open
// here too, so a client closing it does not make the master hang up. Bytes
// from the master go to sim::Adapter; its reply is written after the reply
// delay, split into chunk-sized pieces with the gap between them, all in
// real time by poll() time-outs. SIGINT and SIGTERM end it cleanly.
//
// Usage: isdnta-sim [--silent] [--other] [--delay MS] [--chunk N] [--gap MS]
//                   [--version TEXT] [--knobs sim,...] [--link PATH] [--log FILE]
// Prints the slave's path on one line; --link also makes PATH a symlink to
// it (removed on exit); --log writes every command line received.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <string_view>

#include "sim/Adapter.h"

namespace {

using isdnta::Millis;
using isdnta::sim::AdapterOptions;

volatile sig_atomic_t stopSignal = 0;
void onSignal(int sig) {
    stopSignal = sig;
}

Millis nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

struct Piece {
    Millis due;
    std::string bytes;
};

struct Options {
    AdapterOptions adapter;
    std::string link;
    std::string log;
};

void usage(std::FILE* to) {
    std::fputs(
        "usage: isdnta-sim [options]\n"
        "  --silent          never answer\n"
        "  --other           answer as another device (no \"ISDN\")\n"
        "  --delay MS        from a command's CR to the reply (default 20)\n"
        "  --chunk N         write replies N bytes at a time (0: whole)\n"
        "  --gap MS          between two pieces of a reply (default 2)\n"
        "  --version TEXT    the identification line\n"
        "  --knobs WORDS     the same as ISDNTA_COM<n>, e.g. sim,silent,delay=50\n"
        "  --link PATH       make PATH a symlink to the pseudo-terminal\n"
        "  --log FILE        write each command line received to FILE\n"
        "Prints the pseudo-terminal's path; ends on SIGINT or SIGTERM.\n",
        to);
}

bool parseMs(const char* s, long long& out) {
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, out);
    return ec == std::errc() && p == end && *s && out >= 0;
}

// Exits with status 2 on a bad command line.
Options parseArgs(int argc, char** argv) {
    Options o;
    auto bad = [](const std::string& why) {
        std::fprintf(stderr, "isdnta-sim: %s\n", why.c_str());
        usage(stderr);
        std::exit(2);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                bad(a + " needs a value");
            return argv[++i];
        };
        auto number = [&]() {
            const char* v = value();
            long long n = 0;
            if (!parseMs(v, n))
                bad(a + ": not a number: " + v);
            return n;
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (a == "--silent") {
            o.adapter.mode = AdapterOptions::Mode::Silent;
        } else if (a == "--other") {
            o.adapter.mode = AdapterOptions::Mode::OtherDevice;
        } else if (a == "--delay") {
            o.adapter.replyDelay = number();
        } else if (a == "--chunk") {
            o.adapter.chunk = static_cast<std::size_t>(number());
        } else if (a == "--gap") {
            o.adapter.chunkGap = number();
        } else if (a == "--version") {
            o.adapter.versionLine = value();
        } else if (a == "--knobs") {
            std::string why;
            if (!isdnta::sim::parseAdapterOptions(value(), o.adapter, &why))
                bad(why);
        } else if (a == "--link") {
            o.link = value();
        } else if (a == "--log") {
            o.log = value();
        } else {
            bad("unknown option: " + a);
        }
    }
    return o;
}

// Replaces a stale symlink; refuses to replace anything else.
bool makeLink(const std::string& target, const std::string& link) {
    struct stat st;
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            std::fprintf(stderr, "isdnta-sim: %s exists and is not a symlink\n", link.c_str());
            return false;
        }
        ::unlink(link.c_str());
    }
    if (::symlink(target.c_str(), link.c_str()) != 0) {
        std::fprintf(stderr, "isdnta-sim: symlink %s: %s\n", link.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Only while it still points to our terminal.
void removeLink(const std::string& target, const std::string& link) {
    char buf[256];
    const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
    if (n >= 0 && std::string_view(buf, static_cast<std::size_t>(n)) == target)
        ::unlink(link.c_str());
}

class Server {
  public:
    Server(int master, const Options& o, std::FILE* log)
        : master_(master), adapter_(o.adapter), log_(log) {}

    int run(const sigset_t& waitMask) {
        char buf[4096];
        while (!stopSignal) {
            const Millis now = nowMs();
            int timeout = -1;
            short events = POLLIN;
            if (!out_.empty()) {
                if (out_.front().due <= now)
                    events |= POLLOUT;
                else
                    timeout = static_cast<int>(out_.front().due - now);
            }
            pollfd pfd{master_, events, 0};
            timespec ts{timeout / 1000, (timeout % 1000) * 1000000L};
            const int r = ::ppoll(&pfd, 1, timeout < 0 ? nullptr : &ts, &waitMask);
            if (r < 0) {
                if (errno == EINTR)
                    continue;
                std::perror("isdnta-sim: poll");
                return 1;
            }
            if (pfd.revents & POLLIN) {
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0)
                    received(std::string_view(buf, static_cast<std::size_t>(n)));
            } else if (pfd.revents & (POLLHUP | POLLERR)) {
                // Only while no one holds the slave; ours stays open, but be safe.
                ::poll(nullptr, 0, 50);
            }
            if (!out_.empty() && out_.front().due <= nowMs())
                send();
        }
        return 0;
    }

  private:
    void received(std::string_view bytes) {
        for (char c : bytes) {
            if (c == '\r') {
                if (log_) {
                    std::fprintf(log_, "%s\n", line_.c_str());
                    std::fflush(log_);
                }
                line_.clear();
            } else if (c != '\n') {
                line_ += c;
            }
        }
        const std::string reply = adapter_.receive(bytes);
        if (reply.empty())
            return;
        const auto& o = adapter_.options();
        const std::size_t chunk = o.chunk == 0 ? reply.size() : o.chunk;
        // A reply never overtakes the one before it.
        Millis at = std::max(nowMs() + o.replyDelay, lastDue_);
        for (std::size_t i = 0; i < reply.size(); i += chunk) {
            out_.push_back({at, reply.substr(i, chunk)});
            lastDue_ = at;
            at += o.chunkGap;
        }
    }

    void send() {
        Piece& p = out_.front();
        const ssize_t n = ::write(master_, p.bytes.data(), p.bytes.size());
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR) {
                std::perror("isdnta-sim: write");
                out_.pop_front();
            }
            return;
        }
        p.bytes.erase(0, static_cast<std::size_t>(n));
        if (p.bytes.empty())
            out_.pop_front();
    }

    int master_;
    isdnta::sim::Adapter adapter_;
    std::FILE* log_;
    std::string line_;
    std::deque<Piece> out_;
    Millis lastDue_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const Options opts = parseArgs(argc, argv);

    // Signals are taken only inside ppoll(), so none is missed between checks.
    sigset_t block, waitMask;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigprocmask(SIG_BLOCK, &block, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("isdnta-sim: openpty");
        return 1;
    }
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);

    std::FILE* log = nullptr;
    if (!opts.log.empty() && !(log = std::fopen(opts.log.c_str(), "w"))) {
        std::fprintf(stderr, "isdnta-sim: %s: %s\n", opts.log.c_str(), std::strerror(errno));
        return 1;
    }
    if (!opts.link.empty() && !makeLink(name, opts.link))
        return 1;
    std::printf("%s\n", name);
    std::fflush(stdout);

    Server server(master, opts, log);
    const int rc = server.run(waitMask);

    if (!opts.link.empty())
        removeLink(name, opts.link);
    if (log)
        std::fclose(log);
    ::close(slave);
    ::close(master);
    return rc;
}
