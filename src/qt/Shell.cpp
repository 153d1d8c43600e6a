#include "qt/Shell.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "i18n/Messages.h"
#include "platform/SessionLog.h"
#include "platform/Trace.h"
#include "platform/VirtualLoop.h"
#include "qt/App.h"
#include "qt/DeviceCheck.h"
#include "qt/QtEventLoop.h"
#include "qt/QtPorts.h"
#include "qt/QuitSignals.h"
#include "qt/UserSettings.h"
#include "shell/Options.h"
#include "shell/PortRun.h"
#include "shell/Profile.h"
#include "shell/Report.h"
#include "upgrade/PortName.h"

extern char** environ;

namespace isdnta::qt {

namespace {

using shell::Command;
using shell::Event;
using shell::Options;
using shell::Report;
using shell::Result;

// A port as the user named it and what the form knows it by.
struct Port {
    std::string name;  // "COM3" or the path as given
    int number = 0;    // 1..8
    std::optional<PortTarget> target;
};

PortMap machineMap(const UserSettings& settings) {
    PortMap map = mapPorts(processEnvironment, settings, systemSerialDevices, deviceIdentity);
    for (const auto& e : map.errors)
        std::fprintf(stderr, "isdnta: %s\n", e.c_str());
    return map;
}

// A COM name as the map has it; a device path as the port the map gives
// that device, else as COM1 of its own.
Port resolve(const std::string& given, const PortMap& map) {
    Port p;
    if (const auto n = comPortNumber(given)) {
        p.number = *n;
        p.name = "COM" + std::to_string(*n);
        if (const auto it = map.ports.find(*n); it != map.ports.end())
            p.target = it->second;
        return p;
    }
    p.name = given;
    const auto id = deviceIdentity(given);
    for (const auto& [n, t] : map.ports) {
        if (t.kind != PortTarget::Kind::Device)
            continue;
        if (t.device == given || (id && deviceIdentity(t.device) == id)) {
            p.number = n;
            p.target = t;
            return p;
        }
    }
    p.number = 1;
    p.target = PortTarget{PortTarget::Kind::Device, given, {}, {}};
    return p;
}

std::vector<Port> mappedPorts(const PortMap& map) {
    std::vector<Port> out;
    for (const auto& [n, t] : map.ports)
        out.push_back({"COM" + std::to_string(n), n, t});
    return out;
}

std::string wallClock() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

bool writeAll(int fd, const std::string& s) {
    std::size_t done = 0;
    while (done < s.size()) {
        const ssize_t n = ::write(fd, s.data() + done, s.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Standard output that could not be written is a lost result, not success.
constexpr int kOutputLost = 7;
int gStdoutErrno = 0;  // the first write error on standard output

void writeOut(const std::string& s) {
    if (!writeAll(STDOUT_FILENO, s) && gStdoutErrno == 0)
        gStdoutErrno = errno != 0 ? errno : EIO;
}

// A standard output that is not open must not become whatever the program
// opens next (a port, a trace): /dev/null keeps its place, and what would
// have gone there counts as lost.
void holdClosedStdout() {
    if (::fcntl(STDOUT_FILENO, F_GETFD) != -1 || errno != EBADF)
        return;
    const int fd = ::open("/dev/null", O_WRONLY);
    if (fd >= 0 && fd != STDOUT_FILENO) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    gStdoutErrno = EBADF;
}

// The command's status, unless its output was lost: said on stderr.
int withOutput(int code) {
    if (gStdoutErrno == 0)
        return code;
    std::fprintf(stderr, "isdnta: standard output: %s: the output is lost\n",
                 std::strerror(gStdoutErrno));
    return kOutputLost;
}

std::unique_ptr<Report> makeReport(const Options& o) {
    Report::Style style = Report::Style::Plain;
    if (o.json)
        style = Report::Style::Json;
    else if (::isatty(STDERR_FILENO))
        style = Report::Style::Live;
    // Events as JSON are the output; progress otherwise goes with the
    // messages, so the table and the profile stay clean on stdout.
    auto report = std::make_unique<Report>(
        style,
        [json = o.json](const std::string& s) {
            if (json)
                writeOut(s);
            else
                writeAll(STDERR_FILENO, s);
        },
        wallClock);
    report->setNoteWriter([](const std::string& s) { writeAll(STDERR_FILENO, s); });
    winsize ws{};
    if (style == Report::Style::Live && ::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 &&
        ws.ws_col > 0)
        report->setWidth(ws.ws_col);
    return report;
}

// A port's result event, for a run that could not say it itself.
Event resultEvent(const std::string& port, Result r, std::string text) {
    Event e;
    e.port = port;
    e.event = "result";
    e.result = shell::resultWord(r);
    e.code = shell::exitCode(r);
    e.text = std::move(text);
    return e;
}

// A refusal before any adapter is touched: said on stderr, and as a result
// of no port for a script reading JSON.
int refuse(Report& report, bool json, Result r, const std::string& text) {
    std::fprintf(stderr, "isdnta: %s\n", shell::oneLine(text).c_str());
    if (json)
        report.add(resultEvent({}, r, text));
    return withOutput(shell::exitCode(r));
}

// A child's parent, by its pid: the child ends (as on SIGTERM, closing its
// port) when the parent dies, and does not start if it is gone already.
constexpr const char* kParentVariable = "ISDNTA_SHELL_PARENT";

bool outliveNoParent() {
    const char* v = std::getenv(kParentVariable);
    if (!v)
        return true;
    const long parent = std::strtol(v, nullptr, 10);
    ::unsetenv(kParentVariable);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Started as /proc/self/exe it would be "exe" to whoever asks who holds
    // its port.
    ::prctl(PR_SET_NAME, "isdnta");
    return parent > 0 && ::getppid() == parent;
}

// SIGINT and SIGTERM in the parent, from the start of a command to its
// end: each is passed on to the children running then, and once one has
// come no further run starts (a scan for --all is not followed by upgrades).
int gSignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t gSignalled = 0;

void onSignal(int sig) {
    const int saved = errno;
    gSignalled = sig;
    const auto b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &b, 1);
    errno = saved;
}

void catchSignals() {
    if (gSignalPipe[0] < 0 && ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        gSignalPipe[0] = gSignalPipe[1] = -1;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// --- One port, here ----------------------------------------------------------

struct Job {
    Command command = Command::Scan;
    bool yes = false;
    std::optional<int> type;
    std::string file;
    std::optional<std::string> firmware;  // the file's bytes as read and checked
    shell::SettingsProfile profile;
};

// The system as the form sees it, but the firmware file is the bytes read
// and checked before any adapter was touched, whatever the file holds now.
class PinnedSystem : public PosixSystem {
  public:
    PinnedSystem(std::string path, std::optional<std::string> bytes)
        : path_(std::move(path)), bytes_(std::move(bytes)) {}
    bool fileExists(const std::string& path) const override {
        return (bytes_ && path == path_) || PosixSystem::fileExists(path);
    }
    std::optional<std::string> readFile(const std::string& path,
                                        FileProblem* why = nullptr) const override {
        if (bytes_ && path == path_)
            return bytes_;
        return PosixSystem::readFile(path, why);
    }

  private:
    std::string path_;
    std::optional<std::string> bytes_;
};

// The firmware's digest, from the parent to its children: a child sends
// only a file that still holds what the parent checked.
constexpr const char* kDigestVariable = "ISDNTA_SHELL_DIGEST";
std::string gChildDigest;  // set for the children to come

std::string digestOf(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray(bytes.data(), qsizetype(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

struct HereResult {
    Result result = Result::Interrupted;
    std::string profileText;
};

std::vector<std::string> formParams(const Job& job) {
    // AUTOOFF: nothing starts by itself; the run clicks what a user would.
    std::vector<std::string> params = {"AUTOOFF"};
    if (job.type)
        params.push_back("TYPE=" + std::to_string(*job.type));
    return params;
}

HereResult runHere(const Job& job, const UserSettings& settings, PortMap map, int port,
                   const std::string& name, Report& report) {
    App::TraceFile traceFile(processEnvironment);
    QtEventLoop loop;
    auto ports = makePorts(loop, std::move(map));
    Trace trace(loop, traceFile.file, traceFile.name);
    SessionLog sessionLog(sessionLogPath(processEnvironment, settings).value_or(""),
                          "isdnta " ISDNTA_VERSION, kPortCount,
                          [p = ports.get()](int n) { return p->map().deviceOf(n); });
    shell::ShellDialogs shellDialogs(job.yes);
    TracedDialogs dialogs(shellDialogs, trace);
    PinnedSystem system(job.file, job.firmware);
    TForm1 form(loop, *ports, dialogs, system, formParams(job));
    trace.attach(form.controls, form.Comm1);
    sessionLog.attach(form.Comm1);
    form.FormCreate();

    shell::PortRun run(form, shellDialogs, port, name, [&](const Event& e) { report.add(e); });
    run.onFinished = [](Result) { QCoreApplication::quit(); };
    QuitSignals quit([&](int) {
        loop.stop();
        loop.whenAwake([&] { run.interrupt(); });
    });
    run.setDeviceOf([p = ports.get()](int n) { return p->map().deviceOf(n); });
    loop.post([&] {
        // A signal came before this run's own handlers were in place.
        if (gSignalled) {
            run.interrupt();
            return;
        }
        switch (job.command) {
            case Command::Upgrade:
                run.upgrade(job.file);
                break;
            case Command::SettingsGet:
                run.settingsGet();
                break;
            case Command::SettingsSet:
                run.settingsSet(job.profile);
                break;
            default:
                run.scan();
                break;
        }
    });
    QCoreApplication::exec();
    form.FormDestroy();
    return {run.result(), run.profileText()};
}

PortMap onlyPort(const Port& p) {
    PortMap m;
    if (p.target)
        m.ports[p.number] = *p.target;
    return m;
}

// --- Several ports, a child each ---------------------------------------------

struct Child {
    Port port;
    pid_t pid = -1;
    int out = -1, err = -1;
    std::string outBuf, errBuf;
    bool result = false;
    bool reaped = false;
    int status = 0;
    // Where its run stood, from its events, for a child that dies without
    // its result.
    std::string step, oldVersion;
    int line = 0, lines = 0;
    bool erasing = false;
};

std::string childTracePath(const std::string& trace, const std::string& port) {
    std::string tag;
    for (char c : port)
        tag += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
    return trace + "." + tag;
}

bool spawn(Child& c, const std::vector<std::string>& args) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return false;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa, err[1], STDERR_FILENO);

    // The same environment, but a trace file of its own, and this process
    // named as the parent the child must not outlive.
    std::vector<std::string> env{std::string(kParentVariable) + "=" + std::to_string(::getpid())};
    if (!gChildDigest.empty())
        env.push_back(std::string(kDigestVariable) + "=" + gChildDigest);
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.starts_with(std::string(kParentVariable) + "=") ||
            v.starts_with(std::string(kDigestVariable) + "="))
            continue;
        if (v.starts_with("ISDNTA_TRACE=")) {
            const std::string path = v.substr(13);
            env.push_back(path.empty() || path == "-"
                              ? v
                              : "ISDNTA_TRACE=" + childTracePath(path, c.port.name));
        } else {
            env.push_back(v);
        }
    }
    std::vector<char*> argv, envp;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawn(&c.pid, "/proc/self/exe", &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        c.pid = -1;
        return false;
    }
    c.out = out[0];
    c.err = err[0];
    return true;
}

// Lines out of a buffer; what is left waits for its line end.
template <typename Fn>
void takeLines(std::string& buf, Fn fn) {
    std::size_t start = 0;
    for (std::size_t nl; (nl = buf.find('\n', start)) != std::string::npos; start = nl + 1)
        fn(buf.substr(start, nl - start));
    buf.erase(0, start);
}

void childSaid(Child& c, Report& report, const std::string& line) {
    auto e = shell::fromJson(line);
    if (!e) {
        report.note(c.port.name, line);
        return;
    }
    e->port = c.port.name;
    if (e->event == "result") {
        c.result = true;
    } else if (e->event == "step") {
        // As the run itself judges it: from the erase until the step after the file.
        if (e->text == "Y" || e->text.starts_with("SEND"))
            c.erasing = true;
        else if (c.step.starts_with("SEND"))
            c.erasing = false;
        c.step = e->text;
        c.line = 0;
    } else if (e->event == "line") {
        c.line = e->line;
        c.lines = e->lines;
    } else if (e->event == "identified") {
        c.oldVersion = e->text;
    }
    report.add(*e);
}

// A child whose output has ended: waited for now, and if it ended without
// its result (killed, crashed), reported as such, with where its run stood.
void reap(Child& c, Report& report) {
    if (c.reaped || c.pid <= 0 || c.out >= 0 || c.err >= 0)
        return;
    c.reaped = true;
    while (::waitpid(c.pid, &c.status, 0) < 0 && errno == EINTR) {
    }
    if (c.result)
        return;
    if (c.port.target && c.port.target->kind == PortTarget::Kind::Device)
        removeLocksOf(realDevice(c.port.target->device), c.pid);
    const bool signalled = WIFSIGNALED(c.status);
    std::string text = "the worker for " + c.port.name + " died (" +
                       (signalled ? "signal " + std::to_string(WTERMSIG(c.status))
                                  : "status " + std::to_string(WEXITSTATUS(c.status))) +
                       ")";
    if (c.step.starts_with("SEND") && c.line > 0)
        text += " at line " + std::to_string(c.line) + "/" + std::to_string(c.lines);
    else if (!c.step.empty())
        text += " at step \"" + c.step + "\"";
    // Its own end, not an interrupt of ours: one we passed on ends with a result.
    Event e = resultEvent(c.port.name, gSignalled ? Result::Interrupted : Result::Failed, text);
    e.oldVersion = c.oldVersion;
    e.erased = c.erasing;
    report.add(e);
}

// Runs `args` with --port per port, all at once, until every child has
// ended; a signal reaches every child.
void runChildren(std::vector<Child>& children, const std::vector<std::string>& args,
                 const std::vector<std::string>& tail, Report& report) {
    catchSignals();
    for (Child& c : children) {
        // Interrupted already: this port's run never starts.
        if (gSignalled)
            continue;
        std::vector<std::string> a = args;
        a.push_back("--port");
        a.push_back(c.port.name);
        a.push_back("--json");
        a.insert(a.end(), tail.begin(), tail.end());
        Event device;
        device.port = c.port.name;
        device.event = "device";
        device.text = c.port.target ? describeTarget(*c.port.target) : "";
        report.add(device);
        if (!spawn(c, a))
            report.note(c.port.name, std::string("cannot start: ") + std::strerror(errno));
    }

    auto live = [&] {
        for (const Child& c : children)
            if (c.out >= 0 || c.err >= 0)
                return true;
        return false;
    };
    while (live()) {
        std::vector<pollfd> fds;
        if (gSignalPipe[0] >= 0)
            fds.push_back({gSignalPipe[0], POLLIN, 0});
        for (const Child& c : children) {
            if (c.out >= 0)
                fds.push_back({c.out, POLLIN, 0});
            if (c.err >= 0)
                fds.push_back({c.err, POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (const pollfd& p : fds) {
            if (p.revents == 0)
                continue;
            if (p.fd == gSignalPipe[0]) {
                unsigned char sig[16];
                const ssize_t n = ::read(gSignalPipe[0], sig, sizeof sig);
                // From a terminal every child has it already; from kill(1)
                // only we do. A second one changes nothing for a child.
                for (ssize_t i = 0; i < n; ++i)
                    for (const Child& c : children)
                        if (c.pid > 0)
                            ::kill(c.pid, sig[i]);
                continue;
            }
            for (Child& c : children) {
                const bool isOut = p.fd == c.out;
                if (!isOut && p.fd != c.err)
                    continue;
                char buf[65536];
                const ssize_t n = ::read(p.fd, buf, sizeof buf);
                std::string& acc = isOut ? c.outBuf : c.errBuf;
                if (n > 0) {
                    acc.append(buf, static_cast<std::size_t>(n));
                    takeLines(acc, [&](const std::string& line) {
                        if (isOut)
                            childSaid(c, report, line);
                        else
                            report.note(c.port.name, line);
                    });
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    if (!acc.empty()) {
                        if (isOut)
                            childSaid(c, report, acc);
                        else
                            report.note(c.port.name, acc);
                        acc.clear();
                    }
                    ::close(p.fd);
                    (isOut ? c.out : c.err) = -1;
                    reap(c, report);
                }
            }
        }
    }
    for (Child& c : children) {
        if (c.pid <= 0) {
            report.add(
                gSignalled
                    ? resultEvent(c.port.name, Result::Interrupted, "interrupted before it started")
                    : resultEvent(c.port.name, Result::Failed, "could not be started"));
            continue;
        }
        reap(c, report);
    }
}

std::vector<Child> childrenFor(const std::vector<Port>& ports) {
    std::vector<Child> out;
    for (const Port& p : ports) {
        Child c;
        c.port = p;
        out.push_back(std::move(c));
    }
    return out;
}

// Where an adapter answers, every mapped port scanned at once, quietly;
// `interrupted` gets what the ports where an upgrade was interrupted need.
std::vector<Port> adapterPorts(const PortMap& map, const char* argv0, std::string& interrupted) {
    std::vector<Port> all = mappedPorts(map);
    std::vector<Child> children = childrenFor(all);
    std::vector<Port> found;
    std::vector<std::string> adapters;
    Report quiet(
        Report::Style::Json,
        [&](const std::string& line) {
            const auto e = shell::fromJson(line);
            if (e && e->event == "result" && e->code == 0)
                adapters.push_back(e->port);
            else if (e && e->event == "result" && e->text.starts_with("upgrade interrupted"))
                interrupted += "; " + e->text;
        },
        wallClock);
    quiet.setNoteWriter([](const std::string& s) { writeAll(STDERR_FILENO, s); });
    runChildren(children, {argv0, "scan"}, {}, quiet);
    for (const Port& p : all)
        if (std::find(adapters.begin(), adapters.end(), p.name) != adapters.end())
            found.push_back(p);
    return found;
}

// --- The commands ------------------------------------------------------------

// The upgrade file as the Upgrade click reads and checks it, once, before
// any adapter is touched; the texts are the window's, in its language.
// The bytes it read stay in the job: every run sends exactly those.
std::optional<std::pair<Result, std::string>> firmwareRefusal(Job& job) {
    job.firmware = PosixSystem().readFile(job.file);
    // A child sends what its parent checked, or nothing.
    if (const char* want = std::getenv(kDigestVariable)) {
        const std::string digest = want;
        ::unsetenv(kDigestVariable);
        if (!job.firmware || digestOf(*job.firmware) != digest)
            return std::pair{Result::FileRefused,
                             job.file + " changed after it was checked: nothing was sent"};
    }
    VirtualLoop loop;
    QtPorts none(loop, PortMap{});
    shell::ShellDialogs dialogs(job.yes);
    PinnedSystem system(job.file, job.firmware);
    TForm1 form(loop, none, dialogs, system, formParams(job));
    form.FormCreate();
    const TForm1::FirmwareLook look = form.lookAtFirmware(job.file);
    if (!look.lines) {
        std::string text = form.state.Msg[msg::FileNotFound] + ": " + job.file;
        if (!look.why.empty())
            text += " (" + look.why + ")";
        return std::pair{Result::FileRefused, text};
    }
    if (look.finding && !job.yes)
        return std::pair{Result::FileRefused, look.question + "\r(--yes sends it anyway)"};
    form.FormDestroy();
    return std::nullopt;
}

std::optional<shell::SettingsProfile> readProfileFile(const std::string& path, Report& report,
                                                      bool json, int* code) {
    PosixSystem system;
    FileProblem why;
    const auto text = system.readFile(path, &why);
    if (!text) {
        *code = refuse(report, json, Result::Usage,
                       path + ": " + (why.detail.empty() ? "cannot be read" : why.detail));
        return std::nullopt;
    }
    shell::ParsedProfile parsed = shell::parseProfile(*text);
    if (!parsed.problems.empty()) {
        std::string all;
        for (const auto& p : parsed.problems)
            all += (all.empty() ? "" : "\r") + path + ":" + std::to_string(p.line) + ": " + p.text;
        *code = refuse(report, json, Result::SettingsRefused, all);
        return std::nullopt;
    }
    return parsed.profile;
}

// A profile into `path`: written whole beside its file and renamed over it,
// so it is never left half written; the temporary file is made new (never
// an existing name, never through a link) and, as the profile holds
// subscriber numbers, readable by its owner alone. A link is written
// through to its file; what is no regular file is refused. Says why not.
std::optional<std::string> writeFileWhole(const std::string& path, const std::string& text) {
    std::string target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return std::string("a link that leads nowhere: ") + std::strerror(errno);
        target = real;
        std::free(real);
    }
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::string("not a regular file: the profile is written into files only");
    const std::size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string tmp = (slash == std::string::npos ? "" : dir) + "." + base + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string(std::strerror(errno));
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    const int why = errno;
    if (::close(fd) != 0 || !written || ::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = written ? errno : why;
        ::unlink(tmp.c_str());
        return std::string(std::strerror(err != 0 ? err : EIO));
    }
    return std::nullopt;
}

std::vector<std::string> commandWords(Command c) {
    switch (c) {
        case Command::Upgrade:
            return {"upgrade"};
        case Command::SettingsGet:
            return {"settings", "get"};
        case Command::SettingsSet:
            return {"settings", "set"};
        default:
            return {"scan"};
    }
}

}  // namespace

int runShell(const std::vector<std::string>& args, const char* argv0) {
    const shell::ParsedOptions parsed = shell::parseOptions(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "isdnta: %s\n%s", parsed.error.c_str(), shell::usageText().c_str());
        return shell::exitCode(Result::Usage);
    }
    const Options& o = parsed.options;
    if (o.command == Command::Help) {
        std::fputs(shell::usageText().c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // A closed pipe is a write error, not the end of a run on an adapter.
    std::signal(SIGPIPE, SIG_IGN);
    // Signals are caught before a child checks for its parent: a SIGTERM
    // for a parent that died meanwhile ends it as an interrupt.
    catchSignals();
    if (!outliveNoParent())
        return shell::exitCode(Result::Interrupted);
    holdClosedStdout();
    int argc = 1;
    char name[] = "isdnta";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const UserSettings settings = readSettings(processEnvironment);
    const PortMap map = machineMap(settings);
    std::unique_ptr<Report> report = makeReport(o);

    Job job;
    job.command = o.command;
    job.yes = o.yes;
    job.type = o.type;
    job.file = o.file;

    if (o.command == Command::Upgrade) {
        if (const auto refusal = firmwareRefusal(job))
            return refuse(*report, o.json, refusal->first, refusal->second);
        if (job.firmware)
            gChildDigest = digestOf(*job.firmware);
    }
    if (o.command == Command::SettingsSet) {
        int code = 0;
        const auto profile = readProfileFile(o.file, *report, o.json, &code);
        if (!profile)
            return code;
        job.profile = *profile;
    }

    std::vector<Port> ports;
    for (const std::string& p : o.ports) {
        Port port = resolve(p, map);
        // Two runs on one device would interleave their commands.
        // Two names of one device, a link and its node, are one port too.
        const auto sameDevice = [](const PortTarget& a, const PortTarget& b) {
            if (describeTarget(a) == describeTarget(b))
                return true;
            if (a.kind != PortTarget::Kind::Device || b.kind != PortTarget::Kind::Device)
                return false;
            const auto ia = deviceIdentity(a.device);
            return ia && ia == deviceIdentity(b.device);
        };
        for (const Port& q : ports)
            if (q.target && port.target && sameDevice(*q.target, *port.target)) {
                std::fprintf(stderr, "isdnta: %s and %s are the same port\n", q.name.c_str(),
                             port.name.c_str());
                return shell::exitCode(Result::Usage);
            }
        ports.push_back(std::move(port));
    }
    if (o.command == Command::Scan && ports.empty()) {
        ports = mappedPorts(map);
        if (ports.empty())
            return refuse(*report, o.json, Result::NoAdapter,
                          "no port to scan: COM1 to COM8 are all empty");
    }
    if (o.all) {
        std::string interrupted;
        ports = adapterPorts(map, argv0, interrupted);
        if (gSignalled)
            return refuse(*report, o.json, Result::Interrupted,
                          "interrupted during the scan: no adapter was touched");
        if (ports.empty())
            return refuse(*report, o.json, Result::NoAdapter,
                          "no adapter answered on any port" + interrupted);
    }
    if (gSignalled)
        return refuse(*report, o.json, Result::Interrupted, "interrupted: no adapter was touched");

    std::string profileText;
    if (ports.size() > 1) {
        std::vector<Child> children = childrenFor(ports);
        std::vector<std::string> tail;
        if (o.yes)
            tail.push_back("--yes");
        if (o.type)
            tail.insert(tail.end(), {"--type", std::to_string(*o.type)});
        if (!o.file.empty())
            tail.push_back(o.file);
        std::vector<std::string> words = commandWords(o.command);
        words.insert(words.begin(), argv0);
        runChildren(children, words, tail, *report);
    } else if (ports.size() == 1) {
        const HereResult r = runHere(job, settings, onlyPort(ports.front()), ports.front().number,
                                     ports.front().name, *report);
        profileText = r.profileText;
    } else if (o.command != Command::Scan) {
        // As the window: the port where a scan finds the adapter.
        const HereResult r = runHere(job, settings, map, 0, "", *report);
        profileText = r.profileText;
    }
    report->finish();

    if (o.command == Command::SettingsGet && !profileText.empty()) {
        if (!o.output.empty()) {
            if (const auto why = writeFileWhole(o.output, profileText)) {
                std::fprintf(stderr, "isdnta: %s: %s: the profile is lost\n", o.output.c_str(),
                             why->c_str());
                return kOutputLost;
            }
        } else if (!o.json) {
            writeOut(profileText);
        }
    }
    if (!o.json) {
        if (o.command == Command::Scan)
            writeOut(report->scanTable());
        else if (o.command != Command::SettingsGet || !o.output.empty())
            writeOut(report->table());
    }
    if (o.command == Command::Scan) {
        // Some port answered as the adapter; else why the first did not.
        return withOutput(report->anyDone() ? 0
                                            : report->exitCode(shell::exitCode(Result::NoAdapter)));
    }
    return withOutput(report->exitCode(shell::exitCode(Result::NoAdapter)));
}

}  // namespace isdnta::qt
