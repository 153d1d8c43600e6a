// CapturedStderr: what the process writes to stderr, from any thread, while
// an instance lives (a temporary file stands in for fd 2).
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <string>

namespace isdnta::test {

class CapturedStderr {
  public:
    CapturedStderr() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        if (file_)
            ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~CapturedStderr() {
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        if (file_)
            std::fclose(file_);
    }
    CapturedStderr(const CapturedStderr&) = delete;
    CapturedStderr& operator=(const CapturedStderr&) = delete;

    std::string text() const {
        std::fflush(stderr);
        std::string out;
        if (!file_)
            return out;
        char buf[4096];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(::fileno(file_), buf, sizeof buf, at);
            if (n <= 0)
                break;
            out.append(buf, static_cast<std::size_t>(n));
            at += n;
        }
        return out;
    }

  private:
    std::FILE* file_;
    int saved_;
};

}  // namespace isdnta::test
