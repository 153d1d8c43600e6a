#include "shell/StandardOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Say.h"
#include "platform/WriteAll.h"
#include "shell/Supervisor.h"

namespace isdnta::shell {

namespace {

int gStdoutErrno = 0;  // the first write error on standard output

}  // namespace

void writeOut(const std::string& s) {
    if (!writeAll(STDOUT_FILENO, s) && gStdoutErrno == 0)
        gStdoutErrno = errno != 0 ? errno : EIO;
}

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

int withOutput(int code) {
    if (gStdoutErrno == 0)
        return code;
    say(std::string("isdnta: standard output: ") + std::strerror(gStdoutErrno) +
        ": the output is lost");
    return kOutputLost;
}

}  // namespace isdnta::shell
