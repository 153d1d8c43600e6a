/*
 * Builds the child's arguments and environment in the parent, forks, and reports a failed start
 * back through a second pipe before the constructor returns. After that, reads and waits work
 * against a deadline, and they share the pid, the unread output and the exit status. Once the
 * status is stored the child has been reaped, so no later call signals or waits for that pid.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

extern char** environ;

namespace isdnta::test {

using Clock = std::chrono::steady_clock;

// The returned pointer stays valid for the life of the static map, since adding to a std::map does
// not move its entries. The lock covers both lookup and insertion.
const char* builtProgram(const char* name) {
    static std::mutex lock;
    static std::map<std::string, std::string> paths;
    const std::lock_guard<std::mutex> hold(lock);
    auto it = paths.find(name);
    if (it == paths.end()) {
        const auto dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
        it = paths.emplace(name, (dir / name).string()).first;
    }
    return it->second.c_str();
}

ChildProcess::ChildProcess(std::vector<std::string> argv, const EnvChanges& env, Options opts) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        if (eq)
            vars[std::string(*e, static_cast<std::size_t>(eq - *e))] = eq + 1;
    }
    // Changes apply in order, so the last one given for a name wins.
    for (const auto& [name, value] : env) {
        if (value)
            vars[name] = *value;
        else
            vars.erase(name);
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : vars)
        envStrings.push_back(k + "=" + v);
    // These pointers refer into envStrings and argv, so both must be complete first: growing
    // either vector later could move the strings.
    std::vector<char*> envp, args;
    for (auto& s : envStrings)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    for (auto& s : argv)
        args.push_back(s.data());
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    if (opts.captureStdout && ::pipe2(pipeFds, O_CLOEXEC) == 0)
        out_ = pipeFds[0];
    // Tells the parent why exec failed; closes unread when exec succeeds.
    int execFds[2] = {-1, -1};
    if (::pipe2(execFds, O_CLOEXEC) != 0)
        return;
    // Taken before the fork so that the child can tell if its parent died before prctl took
    // effect, when no death signal would come.
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls from here on. The child dies with the
        // test: a test stopped by a sanitizer leaves no program behind that
        // holds the test's output open.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        int err = 0;
        if (::getppid() != parent)
            ::_exit(127);
        if (pipeFds[1] >= 0 && ::dup2(pipeFds[1], STDOUT_FILENO) < 0)
            err = errno;
        if (!err && !opts.workDir.empty() && ::chdir(opts.workDir.c_str()) != 0)
            err = errno;
        // With a terminal given, setsid below already makes the child a group leader.
        if (!err && opts.terminal.empty() && opts.ownGroup && ::setpgid(0, 0) != 0)
            err = errno;
        if (!err && !opts.terminal.empty()) {
            // A session leader's first terminal opened becomes its own.
            const int tty = ::setsid() < 0 ? -1 : ::open(opts.terminal.c_str(), O_RDWR);
            if (tty < 0 || ::dup2(tty, STDIN_FILENO) < 0)
                err = errno;
        }
        if (!err) {
            ::execve(args[0], args.data(), envp.data());
            err = errno;
        }
        (void)!::write(execFds[1], &err, sizeof err);
        ::_exit(127);
    }
    ::close(execFds[1]);
    int err = 0;
    // Blocks until exec closes the child's write end (0 bytes) or an errno arrives, so the child's
    // group and directory are already set when the constructor returns.
    if (pid_ > 0 && ::read(execFds[0], &err, sizeof err) > 0) {
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    ::close(execFds[0]);
    if (pipeFds[1] >= 0)
        ::close(pipeFds[1]);
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0 && !status_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0)
        ::close(out_);
}

// Buffered lines are returned even with a zero timeout. At end of output, text without a final
// newline stays in the buffer and the result is nullopt.
std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    for (;;) {
        if (auto nl = buffered_.find('\n'); nl != std::string::npos) {
            std::string line = buffered_.substr(0, nl);
            buffered_.erase(0, nl + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
        if (out_ < 0 || left.count() <= 0)
            return std::nullopt;
        pollfd pfd{out_, POLLIN, 0};
        // A time-out or an interrupted poll goes back to the deadline check above.
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[512];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0)
            return std::nullopt;
        buffered_.append(buf, static_cast<std::size_t>(n));
    }
}

void ChildProcess::signal(int sig) {
    if (pid_ > 0 && !status_)
        ::kill(pid_, sig);
}

void ChildProcess::signalGroup(int sig) {
    if (pid_ > 0 && !status_)
        ::kill(-pid_, sig);
}

// Checks at least once, even with a zero timeout, and repeated calls return the stored status. A
// child killed by SIGKILL (9) gives 128 + 9 = 137.
std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds timeout) {
    const auto end = Clock::now() + timeout;
    while (pid_ > 0 && !status_) {
        int st = 0;
        if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            break;
        }
        if (Clock::now() >= end)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

}  // namespace isdnta::test
