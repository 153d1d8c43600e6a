#include "shell/Supervisor.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/DeviceCheck.h"

extern char** environ;

namespace isdnta::shell {

// A port's result event, for a run that could not say it itself.
Event resultEvent(const std::string& port, Result r, std::string text) {
    Event e;
    e.port = port;
    e.event = "result";
    e.result = resultWord(r);
    e.code = exitCode(r);
    e.text = std::move(text);
    return e;
}

// A child's parent, by its pid: the child ends (as on SIGTERM, closing its
// port) when the parent dies, and does not start if it is gone already.
namespace {
constexpr const char* kParentVariable = "ISDNTA_SHELL_PARENT";
bool gWorker = false;
}  // namespace

bool outliveNoParent() {
    const char* v = std::getenv(kParentVariable);
    if (!v)
        return true;
    gWorker = true;
    const long parent = std::strtol(v, nullptr, 10);
    ::unsetenv(kParentVariable);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Started as /proc/self/exe it would be "exe" to whoever asks who holds
    // its port.
    ::prctl(PR_SET_NAME, "isdnta");
    return parent > 0 && ::getppid() == parent;
}

bool isWorker() {
    return gWorker;
}

// SIGINT and SIGTERM in the parent, from the start of a command to its
// end: each is passed on to the children running then, and once one has
// come no further run starts (a scan for --all is not followed by upgrades).
namespace {

int gSignalPipe[2] = {-1, -1};
volatile std::sig_atomic_t gSignalled = 0;

void onSignal(int sig) {
    const int saved = errno;
    gSignalled = sig;
    const auto b = static_cast<unsigned char>(sig);
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &b, 1);
    errno = saved;
}

}  // namespace

int signalled() {
    return gSignalled;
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

namespace {

struct Child {
    Worker worker;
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

bool spawn(Child& c, const std::vector<std::string>& args,
           const std::vector<std::string>& extraEnv) {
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
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    auto replaced = [&](const std::string& v) {
        for (const std::string& e : env)
            if (v.starts_with(e.substr(0, e.find('=') + 1)))
                return true;
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (replaced(v))
            continue;
        if (v.starts_with("ISDNTA_TRACE=")) {
            const std::string path = v.substr(13);
            env.push_back(path.empty() || path == "-"
                              ? v
                              : "ISDNTA_TRACE=" + childTracePath(path, c.worker.port));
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
        report.note(c.worker.port, line);
        return;
    }
    e->port = c.worker.port;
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
    if (!c.worker.lockDevice.empty())
        removeLocksOf(c.worker.lockDevice, c.pid);
    const bool signalled = WIFSIGNALED(c.status);
    std::string text = "the worker for " + c.worker.port + " died (" +
                       (signalled ? "signal " + std::to_string(WTERMSIG(c.status))
                                  : "status " + std::to_string(WEXITSTATUS(c.status))) +
                       ")";
    if (c.step.starts_with("SEND") && c.line > 0)
        text += " at line " + std::to_string(c.line) + "/" + std::to_string(c.lines);
    else if (!c.step.empty())
        text += " at step \"" + c.step + "\"";
    // Its own end, not an interrupt of ours: one we passed on ends with a result.
    Event e = resultEvent(c.worker.port, gSignalled ? Result::Interrupted : Result::Failed, text);
    e.oldVersion = c.oldVersion;
    e.erased = c.erasing;
    report.add(e);
}

}  // namespace

// All at once, until every child has ended; a signal reaches every child.

void runWorkers(const std::vector<Worker>& workers, const std::vector<std::string>& args,
                const std::vector<std::string>& tail, const std::vector<std::string>& extraEnv,
                Report& report) {
    std::vector<Child> children;
    for (const Worker& w : workers) {
        children.emplace_back();
        children.back().worker = w;
    }
    catchSignals();
    for (Child& c : children) {
        // Interrupted already: this port's run never starts.
        if (gSignalled)
            continue;
        std::vector<std::string> a = args;
        a.push_back("--port");
        a.push_back(c.worker.port);
        a.push_back("--json");
        a.insert(a.end(), tail.begin(), tail.end());
        Event device;
        device.port = c.worker.port;
        device.event = "device";
        device.text = c.worker.device;
        report.add(device);
        if (!spawn(c, a, extraEnv))
            report.note(c.worker.port, std::string("cannot start: ") + std::strerror(errno));
    }

    auto live = [&] {
        for (const Child& c : children)
            if (c.out >= 0 || c.err >= 0)
                return true;
        return false;
    };
    auto lastTick = std::chrono::steady_clock::now();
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
        // Live lines' clocks go on every second between the workers' events.
        const int wait = report.ticking() ? 1000 : -1;
        const int ready = ::poll(fds.data(), fds.size(), wait);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (const auto now = std::chrono::steady_clock::now();
            now - lastTick >= std::chrono::seconds(1)) {
            lastTick = now;
            report.tick();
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
                            report.note(c.worker.port, line);
                    });
                } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                    if (!acc.empty()) {
                        if (isOut)
                            childSaid(c, report, acc);
                        else
                            report.note(c.worker.port, acc);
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
            report.add(gSignalled
                           ? resultEvent(c.worker.port, Result::Interrupted,
                                         "interrupted before it started")
                           : resultEvent(c.worker.port, Result::Failed, "could not be started"));
            continue;
        }
        reap(c, report);
    }
}

}  // namespace isdnta::shell
