// ChildProcess: a program run by a test, with a bounded wait on everything.
//
// How it works: fork() and execve() start the program with the test's
// environment plus the given changes (a value sets a variable, nullopt
// removes it), in the given directory, and if asked in a session of its own
// whose controlling terminal, and stdin, is the given one (as a program
// started from a terminal has it); it is killed when the test's process
// ends, however that ends. Its stdout can be captured through a pipe and read a
// line at a time; stderr is the test's, so a failing run shows what it said.
// Every wait takes a time-out and polls, so a hung child fails the test
// instead of hanging it. A child still running at destruction is killed.
//
// Interface:
//   ChildProcess(argv, env, opts)    start
//   readLine(timeout)                next stdout line (captured stdout only)
//   signal(sig) / waitExit(timeout)  exit code, or 128 + signal, or nullopt
//   signalGroup(sig)                 to its process group (Options::ownGroup)
//   builtProgram(name), ISDNTA_BIN, ISDNTA_SIM_BIN   the programs under test
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace isdnta::test {

class ChildProcess {
  public:
    using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;
    struct Options {
        // Every field may be left out, the later ones first.
        Options(bool capture = false, std::string dir = {}, std::string tty = {},
                bool group = false)
            : captureStdout(capture),
              workDir(std::move(dir)),
              terminal(std::move(tty)),
              ownGroup(group) {}
        bool captureStdout;
        std::string workDir;   // empty: the test's
        std::string terminal;  // empty: the test's, if any
        bool ownGroup;         // a process group of its own, as a shell's job has
    };

    ChildProcess(std::vector<std::string> argv, const EnvChanges& env, Options opts);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    std::optional<std::string> readLine(std::chrono::milliseconds timeout);
    void signal(int sig);
    // To its whole process group (ownGroup), as Ctrl-C on a terminal sends it.
    void signalGroup(int sig);
    std::optional<int> waitExit(std::chrono::milliseconds timeout);

  private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffered_;
    std::optional<int> status_;
};

// The build's own programs lie beside the test programs, in the build
// folder's root: found from this process's path, so no build path is
// compiled into a test (and a compiler cache serves any clone).
const char* builtProgram(const char* name);

}  // namespace isdnta::test

#define ISDNTA_BIN ::isdnta::test::builtProgram("isdnta")
#define ISDNTA_SIM_BIN ::isdnta::test::builtProgram("isdnta-sim")
