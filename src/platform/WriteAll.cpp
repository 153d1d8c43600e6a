#include "platform/WriteAll.h"

#include <unistd.h>

#include <cerrno>

namespace isdnta {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        errno = 0;  // a write that takes nothing sets none
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace isdnta
