/*
 * Replaces a file by filling a hidden temporary in the same folder and renaming it over the path,
 * so a failure before the rename leaves the old file untouched.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/WriteAll.h"

namespace isdnta {

namespace {

// A new temporary file beside `path`: its name, open in `fd` (-1 and errno
// when none could be made).
std::string makeBeside(const std::string& path, int& fd) {
    // Without a slash, npos + 1 wraps to 0 and the folder part is empty: "a/b.cfg" gives
    // "a/.b.cfg.XXXXXX", "b.cfg" gives ".b.cfg.XXXXXX".
    const std::size_t slash = path.rfind('/');
    std::string tmp = path.substr(0, slash + 1) + "." +
                      path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    return tmp;
}

}  // namespace

int writeFileWhole(const std::string& path, const std::string& text, std::string* where) {
    int fd = -1;
    const std::string tmp = makeBeside(path, fd);
    if (fd < 0) {
        if (where)
            *where = tmp;
        return errno != 0 ? errno : EIO;
    }
    if (where)
        *where = path;
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, text) && ::fsync(fd) == 0;
    // Kept now because close() may overwrite errno.
    const int why = errno;
    if (::close(fd) != 0 || !written || ::rename(tmp.c_str(), path.c_str()) != 0) {
        // Read before unlink(), which may change errno too.
        const int err = written ? errno : why;
        ::unlink(tmp.c_str());
        return err != 0 ? err : EIO;
    }
    return 0;
}

// Tests the folder by creating and removing a temporary; the file at path stays untouched.
int canMakeBeside(const std::string& path) {
    int fd = -1;
    const std::string tmp = makeBeside(path, fd);
    if (fd < 0)
        return errno != 0 ? errno : EIO;
    ::close(fd);
    ::unlink(tmp.c_str());
    return 0;
}

}  // namespace isdnta
