// Fifo: a named pipe in a test's folder, and a bound on code that might wait
// for ever to open one.
//
// How it works: returnsPromptly() runs the code on a thread of its own. Code
// still stuck opening the FIFO (for reading or writing) when the bound has
// passed is released by opens of the other end here, so a fault fails the
// test instead of hanging the suite. IgnoredSigpipe makes a write to a pipe
// nobody reads fail with EPIPE, as in the program, while it lives.
//
// Interface:
//   makeFifo(path)                      mkfifo, 0600; false on failure
//   returnsPromptly(fifo, fn[, bound])  true when fn returned within bound
//   IgnoredSigpipe                      SIGPIPE ignored while it lives
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <utility>

namespace isdnta::test {

inline bool makeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

template <class Fn>
bool returnsPromptly(const std::string& fifo, Fn fn,
                     std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    auto done = std::async(std::launch::async, std::move(fn));
    if (done.wait_for(bound) == std::future_status::ready) {
        done.get();
        return true;
    }
    // Both ends at once never waits and frees a waiting reader or writer;
    // a reader stays, so a freed writer meets no EPIPE, and no writer does,
    // so a freed reader meets the end of the file.
    const int both = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    if (both >= 0)
        ::close(both);
    done.wait();
    if (reader >= 0)
        ::close(reader);
    return false;
}

class IgnoredSigpipe {
  public:
    IgnoredSigpipe() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &saved_);
    }
    ~IgnoredSigpipe() { ::sigaction(SIGPIPE, &saved_, nullptr); }
    IgnoredSigpipe(const IgnoredSigpipe&) = delete;
    IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;

  private:
    struct sigaction saved_ {};
};

}  // namespace isdnta::test
