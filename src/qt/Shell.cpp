#include "qt/Shell.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "platform/DeviceCheck.h"
#include "platform/SessionLog.h"
#include "platform/StateFolder.h"
#include "platform/System.h"
#include "platform/Trace.h"
#include "ports/QtPorts.h"
#include "ports/UserSettings.h"
#include "qt/App.h"
#include "qt/QtEventLoop.h"
#include "qt/QuitSignals.h"
#include "settings/Profile.h"
#include "shell/Options.h"
#include "shell/PortRun.h"
#include "shell/Report.h"
#include "shell/Supervisor.h"
#include "transport/PortName.h"
#include "upgrade/FirmwareCheck.h"
#include "upgrade/FirmwareFile.h"

namespace isdnta::qt {

namespace {

using shell::Command;
using shell::Event;
using shell::Options;
using shell::Report;
using shell::Result;
using shell::resultEvent;
using shell::writeAll;

// A port as the user named it and what the form knows it by.
struct Port {
    std::string name;  // "COM3" or the path as given
    int number = 0;    // 1..8
    std::optional<PortTarget> target;
};

// What the settings file cannot give is said by the parent alone: its
// workers read the same file.
PortMap machineMap(const UserSettings& settings) {
    PortMap map = mapPorts(processEnvironment, settings, systemSerialDevices, deviceIdentity);
    if (!shell::isWorker())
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
    // Options has refused a bad URL already.
    if (const auto url = parsePortUrl(given)) {
        p.number = 1;
        p.target = PortTarget{PortTarget::Kind::Net, {}, {}, {}, *url};
        for (const auto& [n, t] : map.ports)
            if (t.kind == PortTarget::Kind::Net && t.url == *url) {
                p.number = n;
                break;
            }
        return p;
    }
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
    p.target = PortTarget{PortTarget::Kind::Device, given, {}, {}, {}};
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

long long steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<std::size_t> terminalWidth(int fd) {
    winsize ws{};
    if (!::isatty(fd) || ::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0)
        return std::nullopt;
    return ws.ws_col;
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
    report->setMonotonic(steadyMs);
    if (style == Report::Style::Live)
        report->setWidthSource([] { return terminalWidth(STDERR_FILENO); });
    return report;
}

// The table's width: the terminal's; into a file or a pipe, COLUMNS where
// it is set, else none, so a log or a script gets every line whole.
std::size_t tableWidth() {
    if (const auto cols = terminalWidth(STDOUT_FILENO))
        return *cols;
    const char* columns = std::getenv("COLUMNS");
    const long n = columns ? std::strtol(columns, nullptr, 10) : 0;
    return n > 0 && n < 10000 ? static_cast<std::size_t>(n) : 0;
}

// A refusal before any adapter is touched: said on stderr, and as a result
// of no port for a script reading JSON.
int refuse(Report& report, bool json, Result r, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        std::fprintf(stderr, "isdnta: %s\n", shell::oneLine(line).c_str());
        text += (text.empty() ? "" : "\n") + line;
    }
    if (json)
        report.add(resultEvent({}, r, text));
    return withOutput(shell::exitCode(r));
}

int refuse(Report& report, bool json, Result r, const std::string& text) {
    return refuse(report, json, r, std::vector<std::string>{text});
}

// --- One port, here ----------------------------------------------------------

struct Job {
    Command command = Command::Scan;
    bool yes = false;
    std::optional<int> type;
    std::string file;
    std::optional<std::string> firmware;  // the file's bytes as read and checked
    std::size_t fileLines = 0;            // and its lines
    SettingsProfile profile;
    std::string settingsBackup;  // the folder for the settings saved first
    bool withoutBackup = false;  // and where it cannot take them, upgrade all the same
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

// `log`: the session log is to be written (its session opened, or this a worker).
HereResult runHere(const Job& job, const UserSettings& settings, PortMap map, int port,
                   const std::string& name, Report& report, bool log) {
    App::TraceFile traceFile(processEnvironment);
    QtEventLoop loop;
    auto ports = makePorts(loop, std::move(map));
    Trace trace(loop, traceFile.file, traceFile.name);
    // Its port's lines within the session the run's first process opened.
    SessionLog sessionLog(
        log ? sessionLogPath(processEnvironment, settings).value_or("") : "",
        "isdnta " ISDNTA_VERSION, kPortCount,
        [p = ports.get()](int n) { return p->map().deviceOf(n); }, stderr,
        &std::chrono::system_clock::now, SessionLog::Framing::Worker);
    shell::ShellDialogs shellDialogs(job.yes);
    TracedDialogs dialogs(shellDialogs, trace);
    PinnedSystem system(job.file, job.firmware);
    TForm1 form(loop, *ports, dialogs, system, formParams(job));
    trace.attach(form.controls, form.Comm1);
    sessionLog.attach(form.Comm1);
    form.setSettingsBackupFolder(job.settingsBackup);
    form.setWithoutBackup(job.withoutBackup ? TForm1::WithoutBackup::GoOn
                                            : TForm1::WithoutBackup::Stop);
    form.setShellPortName(name);
    form.FormCreate();

    shell::PortRun run(form, shellDialogs, port, name, [&](const Event& e) { report.add(e); });
    run.onFinished = [](Result) { QCoreApplication::quit(); };
    if (job.firmware)
        run.setFileFacts(job.fileLines, digestOf(*job.firmware));
    QuitSignals quit([&](int) {
        loop.stop();
        loop.whenAwake([&] { run.interrupt(); });
    });
    run.setDeviceOf([p = ports.get()](int n) { return p->map().deviceOf(n); });
    run.setPresentDevices([] {
        std::vector<std::string> out;
        for (const SerialDevice& d : systemSerialDevices())
            out.push_back(d.stableName.empty() ? d.path : d.stableName + " (" + d.path + ")");
        return out;
    });
    loop.post([&] {
        // A signal came before this run's own handlers were in place.
        if (shell::signalled()) {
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
    // The live lines' clocks go on between events, also while the form
    // blocks in a transfer (its sleeps let Qt's timers run).
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&] { report.tick(); });
    clock.start(1000);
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

// --- Several ports, a worker process each -----------------------------------

std::vector<shell::Worker> workersFor(const std::vector<Port>& ports) {
    std::vector<shell::Worker> out;
    for (const Port& p : ports) {
        shell::Worker w;
        w.port = p.name;
        if (p.target) {
            w.device = describeTarget(*p.target);
            if (p.target->kind == PortTarget::Kind::Device)
                w.lockDevice = realDevice(p.target->device);
        }
        out.push_back(std::move(w));
    }
    return out;
}

// The firmware's digest, from the parent to its workers.
std::vector<std::string> workerEnv() {
    if (gChildDigest.empty())
        return {};
    return {std::string(kDigestVariable) + "=" + gChildDigest};
}

// Where an adapter answers, every mapped port scanned at once, into
// `scanned` (on a terminal its live lines, else quiet); `interrupted` gets
// what the ports where an upgrade was interrupted need.
std::vector<Port> adapterPorts(const PortMap& map, const char* argv0, std::string& interrupted,
                               Report& scanned) {
    std::vector<Port> all = mappedPorts(map);
    std::vector<Port> found;
    std::vector<std::string> adapters;
    scanned.setListener([&](const Event& e) {
        if (e.event == "result" && e.code == 0)
            adapters.push_back(e.port);
        else if (e.event == "result" && e.interruptedUpgrade)
            interrupted += "; " + e.text;
    });
    shell::runWorkers(workersFor(all), {argv0, "scan"}, {}, workerEnv(), scanned);
    scanned.finish(true);
    for (const Port& p : all)
        if (std::find(adapters.begin(), adapters.end(), p.name) != adapters.end())
            found.push_back(p);
    return found;
}

// --- The commands ------------------------------------------------------------

// The upgrade file as the Upgrade click reads and checks it, once, before
// any adapter is touched; what is refused is said in the shell's words.
// The bytes it read stay in the job: every run sends exactly those.
std::optional<std::pair<Result, std::string>> firmwareRefusal(Job& job, bool sending = true) {
    job.firmware = PosixSystem().readFile(job.file);
    // A child sends what its parent checked, or nothing.
    if (const char* want = std::getenv(kDigestVariable)) {
        const std::string digest = want;
        ::unsetenv(kDigestVariable);
        if (!job.firmware || digestOf(*job.firmware) != digest)
            return std::pair{Result::FileRefused,
                             job.file + " changed after it was checked: nothing was sent"};
    }
    PinnedSystem system(job.file, job.firmware);
    FileProblem why;
    const auto lines = readFirmware(system, job.file, &why);
    if (!lines)
        return std::pair{Result::FileRefused, shell::fileProblemWords(job.file, why, sending)};
    // With --yes the form asks, and the shell's dialogs answer Yes.
    job.fileLines = lines->size();
    if (const auto finding = checkFirmware(*lines); finding && !job.yes)
        return std::pair{Result::FileRefused, shell::findingWords(job.file, *finding, sending)};
    return std::nullopt;
}

// The upgrade's file check alone, touching no port: what upgrade would
// refuse the file for, or what it would send (its lines and SHA-256).
int checkFile(Job& job, Report& report, bool json) {
    if (const auto refusal = firmwareRefusal(job, false))
        return refuse(report, json, refusal->first, refusal->second);
    const std::string text = job.file + ": " + std::to_string(job.fileLines) + " lines, SHA-256 " +
                             digestOf(*job.firmware) + ": upgrade sends it as it is";
    if (json)
        report.add(resultEvent({}, Result::Done, text));
    else
        writeOut(shell::oneLine(text) + "\n");
    return withOutput(0);
}

std::optional<SettingsProfile> readProfileFile(const std::string& path, Report& report, bool json,
                                               int* code) {
    PosixSystem system;
    FileProblem why;
    const auto text = system.readFile(path, &why);
    if (!text) {
        *code = refuse(report, json, Result::Usage,
                       path + ": " + (why.detail.empty() ? "cannot be read" : why.detail));
        return std::nullopt;
    }
    ParsedProfile parsed = parseProfile(*text);
    if (!parsed.problems.empty()) {
        // A line a problem, as a compiler says it; the file as a whole without a line.
        std::vector<std::string> lines;
        for (const auto& p : parsed.problems)
            lines.push_back(path + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " +
                            p.text);
        *code = refuse(report, json, Result::SettingsRefused, lines);
        return std::nullopt;
    }
    return parsed.profile;
}

// The file a profile for `path` goes into (a link followed) and a new
// temporary file beside it, open in `fd`; or why not.
std::optional<std::string> openBeside(const std::string& path, std::string& target,
                                      std::string& tmp, int& fd) {
    target = path;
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
    tmp = (slash == std::string::npos ? "" : dir) + "." + base + ".XXXXXX";
    fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return std::string(std::strerror(errno));
    return std::nullopt;
}

// Whether a profile could go into `path`, asked before the adapter is read:
// a temporary file is made beside it and removed. A disk that fills up
// meanwhile is only found at the write.
std::optional<std::string> profileTargetProblem(const std::string& path) {
    std::string target, tmp;
    int fd = -1;
    if (auto why = openBeside(path, target, tmp, fd))
        return why;
    ::close(fd);
    ::unlink(tmp.c_str());
    return std::nullopt;
}

// A profile into `path`: written whole beside its file and renamed over it,
// so it is never left half written; the temporary file is made new (never
// an existing name, never through a link) and, as the profile holds
// subscriber numbers, readable by its owner alone. A link is written
// through to its file; what is no regular file is refused. Says why not.
std::optional<std::string> writeFileWhole(const std::string& path, const std::string& text) {
    std::string target, tmp;
    int fd = -1;
    if (auto why = openBeside(path, target, tmp, fd))
        return why;
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    const int why = errno;
    if (::close(fd) != 0 || !written || ::rename(tmp.c_str(), target.c_str()) != 0) {
        const int err = written ? errno : why;
        ::unlink(tmp.c_str());
        return std::string(std::strerror(err != 0 ? err : EIO));
    }
    return std::nullopt;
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
    shell::catchSignals();
    if (!shell::outliveNoParent())
        return shell::exitCode(Result::Interrupted);
    holdClosedStdout();
    int argc = 1;
    char name[] = "isdnta";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    const UserSettings settings =
        shell::isWorker()
            ? readUserSettings(userSettingsPath(processEnvironment), processEnvironment)
            : readSettings(processEnvironment);
    const PortMap map = machineMap(settings);
    std::unique_ptr<Report> report = makeReport(o);

    Job job;
    job.command = o.command;
    job.yes = o.yes;
    job.type = o.type;
    job.file = o.file;
    // Named from the root: the restore command printed works from anywhere.
    job.settingsBackup = o.settingsBackup.empty()
                             ? settingsBackupFolder(processEnvironment).value_or("")
                             : absolutePath(o.settingsBackup);
    job.withoutBackup = o.withoutSettingsBackup;

    if (o.command == Command::Check)
        return checkFile(job, *report, o.json);
    if (o.command == Command::Upgrade) {
        if (const auto refusal = firmwareRefusal(job))
            return refuse(*report, o.json, refusal->first, refusal->second);
        if (job.firmware)
            gChildDigest = digestOf(*job.firmware);
    }
    if (o.command == Command::SettingsGet && !o.output.empty()) {
        if (const auto why = profileTargetProblem(o.output)) {
            std::fprintf(stderr, "isdnta: %s: %s: no adapter was read\n", o.output.c_str(),
                         why->c_str());
            return kOutputLost;
        }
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
    // One session a run, however many workers it starts: they add their
    // ports' lines to it.
    std::optional<SessionLog> session;
    if (!shell::isWorker())
        session.emplace(sessionLogPath(processEnvironment, settings).value_or(""),
                        "isdnta " ISDNTA_VERSION, kPortCount,
                        [&map](int n) { return map.deviceOf(n); });
    // A log that cannot be written is said once, by the session.
    const bool logging = !session || session->writing();
    if (o.all) {
        std::string interrupted;
        // The scan's live lines go where the run's would; a log gets the
        // table alone.
        const bool live = !o.json && ::isatty(STDERR_FILENO);
        Report scanned(
            live ? Report::Style::Live : Report::Style::Json,
            [live](const std::string& s) {
                if (live)
                    writeAll(STDERR_FILENO, s);
            },
            wallClock);
        scanned.setNoteWriter([](const std::string& s) { writeAll(STDERR_FILENO, s); });
        scanned.setMonotonic(steadyMs);
        scanned.setWidthSource([] { return terminalWidth(STDERR_FILENO); });
        ports = adapterPorts(map, argv0, interrupted, scanned);
        if (shell::signalled())
            return refuse(*report, o.json, Result::Interrupted,
                          "interrupted during the scan: no adapter was touched");
        if (ports.empty()) {
            // Every port the scan tried, and what it found there.
            if (!o.json)
                writeOut(scanned.scanTable(tableWidth()));
            return refuse(*report, o.json, Result::NoAdapter,
                          "no adapter answered on any port" + interrupted);
        }
    }
    if (shell::signalled())
        return refuse(*report, o.json, Result::Interrupted, "interrupted: no adapter was touched");

    std::string profileText;
    if (ports.size() > 1) {
        std::vector<std::string> tail;
        if (o.yes)
            tail.push_back("--yes");
        if (o.type)
            tail.insert(tail.end(), {"--type", std::to_string(*o.type)});
        if (!o.settingsBackup.empty())
            tail.insert(tail.end(), {"--settings-backup", job.settingsBackup});
        if (o.withoutSettingsBackup)
            tail.push_back("--without-settings-backup");
        if (!o.file.empty())
            tail.push_back(o.file);
        std::vector<std::string> words = shell::commandWords(o.command);
        words.insert(words.begin(), argv0);
        shell::runWorkers(workersFor(ports), words, tail, workerEnv(), *report);
    } else if (ports.size() == 1) {
        const HereResult r = runHere(job, settings, onlyPort(ports.front()), ports.front().number,
                                     ports.front().name, *report, logging);
        profileText = r.profileText;
    } else if (o.command != Command::Scan) {
        // As the window: the port where a scan finds the adapter.
        const HereResult r = runHere(job, settings, map, 0, "", *report, logging);
        profileText = r.profileText;
    }
    const bool tableFollows = !o.json && (o.command != Command::SettingsGet || !o.output.empty());
    report->finish(tableFollows);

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
            writeOut(report->scanTable(tableWidth()));
        else if (o.command != Command::SettingsGet || !o.output.empty())
            writeOut(report->table(tableWidth()));
    }
    if (o.command == Command::Scan) {
        // Some port answered as the adapter; else why the first did not.
        return withOutput(report->anyDone() ? 0
                                            : report->exitCode(shell::exitCode(Result::NoAdapter)));
    }
    return withOutput(report->exitCode(shell::exitCode(Result::NoAdapter)));
}

}  // namespace isdnta::qt
