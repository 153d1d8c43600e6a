// isdnta-sim: the emulated adapter served on a pseudo-terminal.
//
// How it works: openpty() gives a master, which this program reads and
// writes, and a slave, which the client opens as its serial device. The
// slave is put in raw mode (so CR reaches the adapter as CR) and closed
// again: a process holding it would count as another program using the
// device. While no client has the slave open the master reports a hang-up
// (POLLHUP, or EIO on read); the server then looks again every
// kNoClientPollMs, keeping the adapter's state and its pending replies. Bytes
// from the master go to sim::Adapter line by line; its reply is written after
// the reply delay (the answer to a termination record after the programming
// time), split into chunk-sized pieces with the gap between them,
// all in real time by poll() time-outs. Replies go out one after another,
// each whole, in the order they are due; a late or repeated settings answer
// goes at its own time and holds none of the later ones back. The master is
// read no faster than the line rate (--baud) lets bytes through, so the pty's
// buffer and the client's driver queue fill up behind it as on a slow line;
// a hold-off (--hold) stops reading for a while. When the device vanishes
// (--vanish, --vanish-on) the program ends, closing the master, and the
// client sees its device hang up. SIGINT and SIGTERM end it cleanly.
//
// Prints the slave's path on one line; --help lists the options.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Adapter.h"
#include "sim/Flood.h"
#include "sim/LinePacer.h"
#include "sim/SettingsFile.h"

namespace {

using isdnta::Millis;
using isdnta::sim::AdapterOptions;

volatile sig_atomic_t stopSignal = 0;
void onSignal(int sig) {
    stopSignal = sig;
}
// SIGUSR1: the adapter is switched off and on.
volatile sig_atomic_t powerCycles = 0;
void onPowerCycle(int) {
    powerCycles = powerCycles + 1;
}

Millis nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The most of a flood written at once: a line that chatters keeps nothing
// for a reader that falls behind.
constexpr std::size_t kFloodPiece = 4096;

// How often to look for a client while none has the slave open.
constexpr int kNoClientPollMs = 10;

struct Piece {
    Millis due;
    std::string bytes;
};

constexpr std::uint32_t kMaxImageBytes = 256u << 20;

struct Options {
    AdapterOptions adapter;
    std::string link;
    std::string log;
    std::string image;
    std::string settings;
};

void usage(std::FILE* to) {
    std::fputs(
        "usage: isdnta-sim [options]\n"
        "  --silent          never answer\n"
        "  --other           answer as another device (no \"ISDN\")\n"
        "  --delay MS        from a command's CR to the reply (0..600000, default 20)\n"
        "  --chunk N         write replies N bytes at a time (0..10000000; 0: whole)\n"
        "  --gap MS          between two pieces of a reply (0..600000, default 2)\n"
        "  --version TEXT    the identification line (as the last argument, with no\n"
        "                    TEXT: print this program's version and exit)\n"
        "  --version-hex HEX the identification line as bytes, two hex digits each\n"
        "                    (not 00, 0a, 0d)\n"
        "  --new-version TEXT  the identification line after a good upgrade\n"
        "  --refuse          answer ATUPG without \"starts:\" (with \"driver\" and \"Y/N\")\n"
        "  --dollar          answer ATUPG with \"$\" and take the firmware at once\n"
        "  --mute STEP       fall silent from that upgrade step on: atupg, y,\n"
        "                    transfer, n, at, ati0, ath3, atz\n"
        "  --baud N          read no faster than a line of N baud, 10 bits a byte\n"
        "                    (0..4000000; 0, the default: as fast as bytes come)\n"
        "  --hold N/MS       stop reading for MS ms after every N firmware lines\n"
        "                    (N 0..10000000, 0: never; MS 0..600000)\n"
        "  --vanish N        exit after N firmware lines, hanging up the device\n"
        "                    (0..10000000; 0: as the firmware phase begins)\n"
        "  --vanish-on TEXT  exit as the first command beginning with TEXT ends,\n"
        "                    before its answer (e.g. ATI3, ATSTBY=)\n"
        "  --noise HH        start every reply line with the byte HH (hex, 00..FF)\n"
        "  --no-line-ends    send replies without their CR LF framing\n"
        "  --big-reply N     pad the identification reply to N bytes with lines of\n"
        "                    digits before its line (0..1000000; 0: as it is)\n"
        "  --program MS      programming time: the answer to the termination record\n"
        "                    comes MS after its arrival (0..600000; default: the\n"
        "                    reply delay)\n"
        "  --ack TEXT        answer each good firmware record with the line TEXT\n"
        "  --echofw          echo each firmware line as it arrives, ended by CR LF\n"
        "  --errorat N       answer firmware line N with ERROR (1..10000000); a good\n"
        "                    record there is still taken\n"
        "  --flood N[/RATE]  from firmware line N to the termination record, send\n"
        "                    RATE bytes a second (default 1000000) of '~' between\n"
        "                    the replies, without line ends\n"
        "  --flood-ends      the flood comes in lines of 62, each ended CR LF\n"
        "  --retry           answer a bad record \"Bad record <line>: <why>. Retry\n"
        "                    <Y/N>?\"\n"
        "  --sayat N/TEXT    answer a good record on firmware line N with the line\n"
        "                    TEXT (1..10000000; TEXT printable, no comma)\n"
        "  --image FILE      write the received firmware image (lowest to highest\n"
        "                    address, gaps 0xFF) to FILE when the termination record\n"
        "                    has arrived and every record was good\n"
        "  --model TEXT      the ATI5 line (default \"KL3208 ISDN TA\")\n"
        "  --noreply CMD     no line and no OK to that settings query, e.g. ATSTBY?\n"
        "                    (ATP?, ATSPID0?, ATSPID1?, AT&ZI0?, AT&ZI1?, AT&ZO0?,\n"
        "                    AT&ZO1?, ATSTBY?, ATCODEC?, AT&N?, ATI5); may repeat\n"
        "  --noequals CMD    that query's line without \"=\" (not ATI5); may repeat\n"
        "  --perror          answer ERROR to ATP=\n"
        "  --psilent         answer nothing to ATP=\n"
        "  --late MS         answer each settings command MS after its CR, in place\n"
        "                    of the reply delay (0..600000); later replies do not\n"
        "                    wait for it\n"
        "  --repeat MS       say each settings answer a second time, MS after the\n"
        "                    first (1..600000)\n"
        "  --error-for TEXT  answer ERROR to a settings command beginning with TEXT\n"
        "                    (any case, e.g. ATSPID0=, AT&W) and change nothing;\n"
        "                    may repeat\n"
        "  --answer CMD/TEXT answer the settings query CMD with the line TEXT\n"
        "                    (printable, no comma), then OK, e.g. ATP?/P=99:Unknown;\n"
        "                    may repeat\n"
        "  --knobs WORDS     the same as ISDNTA_COM<n>, e.g. sim,silent,delay=50\n"
        "  --link PATH       make PATH a symlink to the pseudo-terminal\n"
        "  --log FILE        write each command line received to FILE (not firmware)\n"
        "  --settings FILE   take the stored settings from FILE if it exists, and\n"
        "                    write them to FILE whenever AT&W stores them; one\n"
        "                    key=value a line: switchtype, spid0, spid1, zi0, zi1,\n"
        "                    zo0, zo1 (msn*sub), standby, codec (alaw|ulaw),\n"
        "                    calltype (speech|audio31k)\n"
        "  --driver          power up in the upgrade driver, flash erased, as after\n"
        "                    an interrupted upgrade\n"
        "  --lose-settings WHAT  a good upgrade leaves these settings at their\n"
        "                    power-up defaults: all, switchtype, spid, numbers,\n"
        "                    standby, codec or calltype (may be given again)\n"
        "Prints the pseudo-terminal's path; ends on SIGINT or SIGTERM. SIGUSR1\n"
        "switches the adapter off and on (an erased one starts in its driver).\n",
        to);
}

// Options that are adapter knobs, by the knob word they stand for.
struct KnobFlag {
    std::string_view flag;
    std::string_view knob;
    bool valued;
};
constexpr KnobFlag kKnobFlags[] = {
    {"--silent", "silent", false},
    {"--other", "other", false},
    {"--refuse", "refuse", false},
    {"--dollar", "dollar", false},
    {"--delay", "delay", true},
    {"--chunk", "chunk", true},
    {"--gap", "gap", true},
    {"--version-hex", "versionhex", true},
    {"--baud", "baud", true},
    {"--hold", "hold", true},
    {"--vanish", "vanish", true},
    {"--mute", "mute", true},
    {"--model", "model", true},
    {"--noreply", "noreply", true},
    {"--noequals", "noequals", true},
    {"--perror", "perror", false},
    {"--psilent", "psilent", false},
    {"--vanish-on", "vanishon", true},
    {"--noise", "noise", true},
    {"--no-line-ends", "nolineends", false},
    {"--big-reply", "bigreply", true},
    {"--program", "program", true},
    {"--ack", "ack", true},
    {"--echofw", "echofw", false},
    {"--errorat", "errorat", true},
    {"--retry", "retry", false},
    {"--flood", "flood", true},
    {"--flood-ends", "floodends", false},
    {"--driver", "driver", false},
    {"--lose-settings", "losesettings", true},
    {"--sayat", "sayat", true},
    {"--late", "late", true},
    {"--repeat", "repeat", true},
    {"--error-for", "errorfor", true},
    {"--answer", "answer", true},
};

// Exits with status 2 on a bad command line.
Options parseArgs(int argc, char** argv) {
    Options o;
    auto bad = [](const std::string& why) {
        std::fprintf(stderr, "isdnta-sim: %s\n", why.c_str());
        usage(stderr);
        std::exit(2);
    };
    auto knobs = [&](const std::string& words) {
        std::string why;
        if (!isdnta::sim::parseAdapterOptions(words, o.adapter, &why))
            bad(why);
    };
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                bad(a + " needs a value");
            return argv[++i];
        };
        const auto flag = std::find_if(std::begin(kKnobFlags), std::end(kKnobFlags),
                                       [&](const KnobFlag& k) { return k.flag == a; });
        if (a == "--help" || a == "-h") {
            usage(stdout);
            std::exit(0);
        } else if (flag != std::end(kKnobFlags)) {
            std::string word(flag->knob);
            if (flag->valued) {
                const std::string v = value();
                if (v.find(',') != std::string::npos)
                    bad(a + ": not a value: " + v);
                word += "=" + v;
            }
            knobs(word);
        } else if (a == "--version" && i + 1 == argc) {
            // Alone at the end it asks for this program's version.
            std::printf("isdnta-sim %s\n", ISDNTA_VERSION);
            std::exit(0);
        } else if (a == "--version") {
            o.adapter.versionLine = value();
        } else if (a == "--new-version") {
            o.adapter.newVersionLine = value();
        } else if (a == "--knobs") {
            knobs(value());
        } else if (a == "--link") {
            o.link = value();
        } else if (a == "--log") {
            o.log = value();
        } else if (a == "--image") {
            o.image = value();
        } else if (a == "--settings") {
            o.settings = value();
        } else {
            bad("unknown option: " + a);
        }
    }
    if (!o.settings.empty()) {
        std::ifstream in(o.settings);
        if (in) {
            std::ostringstream text;
            text << in.rdbuf();
            std::string why;
            if (!isdnta::sim::parseSettingsFile(text.str(), o.adapter.settings, &why)) {
                std::fprintf(stderr, "isdnta-sim: %s: %s\n", o.settings.c_str(), why.c_str());
                std::exit(2);
            }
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

// Whole, or not at all: a reader never sees half a file.
bool writeWhole(const std::string& path, const void* data, std::size_t size) {
    const std::string part = path + ".part";
    std::FILE* f = std::fopen(part.c_str(), "wb");
    bool ok = f && std::fwrite(data, 1, size, f) == size;
    ok = f && std::fclose(f) == 0 && ok;
    if (!ok || std::rename(part.c_str(), path.c_str()) != 0) {
        std::fprintf(stderr, "isdnta-sim: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

bool writeImage(const std::string& path, const isdnta::sim::Adapter& adapter) {
    const auto& image = adapter.image();
    if (!image.empty() && image.rbegin()->first - image.begin()->first >= kMaxImageBytes) {
        std::fprintf(stderr, "isdnta-sim: image spans more than %u bytes, not written\n",
                     static_cast<unsigned>(kMaxImageBytes));
        return false;
    }
    const std::vector<std::uint8_t> flat = adapter.flatImage();
    return writeWhole(path, flat.data(), flat.size());
}

class Server {
  public:
    Server(int master, const Options& o, std::FILE* log)
        : master_(master),
          adapter_(o.adapter),
          pacer_(o.adapter.baud),
          log_(log),
          imagePath_(o.image),
          settingsPath_(o.settings),
          flood_(o.adapter) {}

    int run(const sigset_t& waitMask) {
        char buf[4096];
        while (!stopSignal) {
            if (!in_.empty() && nowMs() >= holdUntil_)
                feed();
            if (adapter_.vanished()) {
                std::fprintf(stderr, "isdnta-sim: the device vanished (%ld firmware lines)\n",
                             adapter_.firmwareLines());
                return 0;
            }
            const Millis now = nowMs();
            begin(now);
            // Bytes held back by a hold-off go first; the master waits meanwhile.
            const bool mayRead = in_.empty() && pacer_.allowance(now, sizeof buf) > 0;
            Millis wake = -1;
            auto wakeAt = [&](Millis t) {
                if (wake < 0 || t < wake)
                    wake = t;
            };
            short events = mayRead ? POLLIN : 0;
            if (!in_.empty())
                wakeAt(holdUntil_);
            else if (!mayRead)
                wakeAt(pacer_.nextAt(now));
            if (pendingFlood_.empty() && !midPiece_)
                pendingFlood_ = flood_.take(now, kFloodPiece);
            if (!pendingFlood_.empty())
                events |= POLLOUT;
            else if (flood_.running(now))
                wakeAt(now + 1);
            if (!out_.empty()) {
                if (out_.front().due <= now)
                    events |= POLLOUT;
                else
                    wakeAt(out_.front().due);
            } else if (!waiting_.empty()) {
                wakeAt(std::max(waiting_.begin()->first, lineFree_));
            }
            int timeout = wake < 0 ? -1 : static_cast<int>(std::max<Millis>(0, wake - now));
            // With no client the master reports a hang-up at once: leave it
            // out of this wait, which only sleeps until it is worth a look.
            if (noClient_ && (timeout < 0 || timeout > kNoClientPollMs))
                timeout = kNoClientPollMs;
            pollfd pfd{noClient_ ? -1 : master_, events, 0};
            noClient_ = false;
            timespec ts{timeout / 1000, (timeout % 1000) * 1000000L};
            const int r = ::ppoll(&pfd, 1, timeout < 0 ? nullptr : &ts, &waitMask);
            if (r < 0) {
                if (errno == EINTR) {
                    if (powerCycles != seenCycles_)
                        powerCycle();
                    continue;
                }
                std::perror("isdnta-sim: poll");
                return 1;
            }
            if (pfd.revents & POLLIN) {
                const Millis at = nowMs();
                const std::size_t most = pacer_.allowance(at, sizeof buf);
                const ssize_t n = most > 0 ? ::read(master_, buf, most) : 0;
                if (n > 0) {
                    pacer_.take(at, static_cast<std::size_t>(n));
                    in_.append(buf, static_cast<std::size_t>(n));
                    feed();
                } else if (n < 0 && errno == EIO) {
                    noClient_ = true;
                }
            } else if (pfd.revents & (POLLHUP | POLLERR)) {
                noClient_ = true;
            }
            begin(nowMs());
            if (!pendingFlood_.empty() && !midPiece_)
                sendFlood();
            if (pendingFlood_.empty() && !out_.empty() && out_.front().due <= nowMs())
                send();
        }
        return 0;
    }

  private:
    // Off: what it was about to say, and what it had not taken in, is lost.
    void powerCycle() {
        seenCycles_ = powerCycles;
        adapter_.powerCycle();
        in_.clear();
        out_.clear();
        waiting_.clear();
        // Nothing said before holds back what it says from now on.
        const Millis now = nowMs();
        inTurn_ = lineFree_ = holdUntil_ = now;
        std::fprintf(stderr, "isdnta-sim: switched off and on%s\n",
                     adapter_.inDriver() ? ", in its upgrade driver" : "");
    }

    // Hands the adapter what was read, a line at a time, until a hold-off
    // begins or the device vanishes; the answers go out as one reply.
    void feed() {
        const auto& o = adapter_.options();
        const Millis arrived = nowMs();
        std::vector<isdnta::sim::Adapter::Said> said;
        while (!in_.empty()) {
            const std::size_t cr = in_.find('\r');
            const std::size_t n = cr == std::string::npos ? in_.size() : cr + 1;
            const std::string piece = in_.substr(0, n);
            in_.erase(0, n);
            const long before = adapter_.firmwareLines();
            logLine(piece, adapter_.inFirmwarePhase());
            for (auto& part : adapter_.hear(piece))
                said.push_back(std::move(part));
            flood_.follow(adapter_, arrived);
            if (adapter_.vanished())
                return;
            if (!imagePath_.empty() && adapter_.upgraded() != imageWritten_)
                imageWritten_ = adapter_.upgraded() && writeImage(imagePath_, adapter_);
            if (!settingsPath_.empty() && adapter_.storeCount() != stores_) {
                stores_ = adapter_.storeCount();
                const std::string text = isdnta::sim::formatSettingsFile(adapter_.stored());
                writeWhole(settingsPath_, text.data(), text.size());
            }
            const long lines = adapter_.firmwareLines();
            if (o.holdEvery > 0 && o.holdMs > 0 && lines != before && lines % o.holdEvery == 0) {
                holdUntil_ = nowMs() + o.holdMs;
                pacer_.pause(holdUntil_);
                break;
            }
        }
        for (const auto& part : said)
            schedule(part, arrived + part.after);
    }

    void logLine(const std::string& piece, bool firmware) {
        if (!log_ || firmware)
            return;
        for (char c : piece) {
            if (c == '\r') {
                std::fprintf(log_, "%s\n", line_.c_str());
                std::fflush(log_);
                line_.clear();
            } else if (c != '\n') {
                line_ += c;
            }
        }
    }

    // A reply said in turn is ready no earlier than the one said in turn
    // before it, so those never overtake each other; one said out of turn (a
    // late or repeated answer) holds none of them back.
    void schedule(const isdnta::sim::Adapter::Said& said, Millis from) {
        if (said.bytes.empty())
            return;
        const Millis ready = std::max(from, inTurn_);
        if (!said.outOfTurn)
            inTurn_ = ready;
        waiting_.emplace(ready, said.bytes);
    }

    // Replies whose time has come go on the line, one after another, each
    // whole, in pieces of the chunk size. One that is ready waits until the
    // line is free; until then a newer reply that is ready before it may
    // still go first.
    void begin(Millis now) {
        const auto& o = adapter_.options();
        while (!waiting_.empty()) {
            const auto first = waiting_.begin();
            Millis at = std::max(first->first, lineFree_);
            if (at > now)
                return;
            const std::string& reply = first->second;
            const std::size_t chunk = o.chunk == 0 ? reply.size() : o.chunk;
            for (std::size_t i = 0; i < reply.size(); i += chunk) {
                out_.push_back({at, reply.substr(i, chunk)});
                lineFree_ = at;
                at += o.chunkGap;
            }
            waiting_.erase(first);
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
        midPiece_ = !p.bytes.empty();
        if (!midPiece_)
            out_.pop_front();
    }

    // Between replies, never inside one; what the pty cannot take now waits.
    void sendFlood() {
        const ssize_t n = ::write(master_, pendingFlood_.data(), pendingFlood_.size());
        if (n < 0) {
            if (errno != EAGAIN && errno != EINTR)
                pendingFlood_.clear();
            return;
        }
        pendingFlood_.erase(0, static_cast<std::size_t>(n));
    }

    int master_;
    isdnta::sim::Adapter adapter_;
    isdnta::sim::LinePacer pacer_;
    std::FILE* log_;
    std::string imagePath_;
    bool imageWritten_ = false;
    std::string settingsPath_;
    long stores_ = 0;
    std::string line_;
    std::string in_;  // read, not yet taken by the adapter
    Millis holdUntil_ = 0;
    std::deque<Piece> out_;                       // on the line, in the order they go
    std::multimap<Millis, std::string> waiting_;  // by when they are ready
    Millis lineFree_ = 0;                         // the last piece on the line goes then
    Millis inTurn_ = 0;                           // when the last reply said in turn was ready
    bool noClient_ = false;                       // the last look found the slave closed
    isdnta::sim::Flood flood_;
    std::string pendingFlood_;     // taken from the flood, not yet written
    bool midPiece_ = false;        // the first piece on the line is partly written
    sig_atomic_t seenCycles_ = 0;  // power cycles acted on
};

}  // namespace

int main(int argc, char** argv) {
    const Options opts = parseArgs(argc, argv);

    // Signals are taken only inside ppoll(), so none is missed between checks.
    sigset_t block, waitMask;
    sigemptyset(&block);
    sigaddset(&block, SIGINT);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGUSR1);
    sigprocmask(SIG_BLOCK, &block, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    sigdelset(&waitMask, SIGUSR1);
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    struct sigaction cycle {};
    cycle.sa_handler = onPowerCycle;
    sigaction(SIGUSR1, &cycle, nullptr);
    signal(SIGPIPE, SIG_IGN);

    int master = -1, slave = -1;
    char name[256] = {};
    if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        std::perror("isdnta-sim: openpty");
        return 1;
    }
    // The slave keeps its settings while the master stays open.
    termios tio{};
    tcgetattr(slave, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave, TCSANOW, &tio);
    ::close(slave);
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);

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
    ::close(master);
    return rc;
}
