// Pty: a pseudo-terminal whose master end a test holds, reads or leaves
// unread, and closes to hang the line up; readSome() is a terminal's view
// of what a program wrote.
//
// How it works: posix_openpt() without a controlling terminal and without
// blocking; slave() is empty when the slave could not be made ready.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace isdnta::test {

class Pty {
  public:
    Pty() : master_(::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            slave_ = ::ptsname(master_);
    }
    ~Pty() { hangUp(); }
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    const std::string& slave() const { return slave_; }
    int master() const { return master_; }
    // The other end goes: the device hangs up.
    void hangUp() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }
    // As the other end of a line sending.
    void write(const std::string& bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // What the master has to read, waiting up to 20 s for the first byte.
    std::size_t read() {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, 20000) != 1)
            return 0;
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    // What the master has to read, waiting up to `waitMs` for it: empty when
    // nothing came in that time or the line is hung up.
    std::string readSome(int waitMs = 100) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, waitMs) != 1)
            return {};
        char buf[4096];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
    }

  private:
    int master_;
    std::string slave_;
};

}  // namespace isdnta::test
