/*
 * Works out the per-user folder from the environment, creates folders, and reads and writes files
 * as whole strings. The functions that name a folder only build a path and create nothing, so
 * makeFolder() has to come before a write into a new folder. A failure comes back as false or an
 * empty optional, with the reason in *why where the caller passed one.
 */
#include "platform/StateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/AtomicFile.h"
#include "platform/WriteAll.h"

namespace isdnta {

std::optional<std::string> stateFolder(const EnvLookup& env) {
    const auto absolute = [&](const std::string& name) -> std::optional<std::string> {
        auto v = env(name);
        if (v && !v->empty() && v->front() == '/')
            return v;
        return std::nullopt;
    };
    if (auto base = absolute("XDG_STATE_HOME"))
        return *base + "/isdnta";
    if (auto home = absolute("HOME"))
        return *home + "/.local/state/isdnta";
    return std::nullopt;
}

std::optional<std::string> settingsBackupFolder(const EnvLookup& env) {
    if (auto folder = stateFolder(env))
        return *folder + "/settings";
    return std::nullopt;
}

// Makes the folders from the top down, one longer prefix per turn: "/a/b" gives mkdir of "/a",
// then of "/a/b". The search starts at index 1, past a leading slash. An empty path makes nothing
// and fails at the stat() below.
bool makeFolder(const std::string& path, std::string* why) {
    std::string::size_type at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        if (part.empty())
            continue;
        // EEXIST passes because a parent may already be there, but a plain file of that name gives
        // it too; the stat() after the loop catches that for the full path.
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            if (why)
                *why = part + ": " + std::strerror(errno);
            return false;
        }
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (why)
            *why = path + ": not a folder";
        return false;
    }
    return true;
}

namespace {

constexpr off_t kMaxStateFile = 64 * 1024;

bool fail(std::string* why, const std::string& text) {
    if (why)
        *why = text;
    return false;
}

}  // namespace

std::optional<std::string> readStateFile(const std::string& path, std::string* why) {
    // Cleared first, because an empty *why beside an empty result is how a caller tells a missing
    // file from a failure.
    if (why)
        why->clear();
    // Without blocking: a FIFO put there would hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno != ENOENT)
            fail(why, path + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    std::optional<std::string> text;
    // fstat() asks about the open descriptor, so type and size belong to the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fail(why, path + ": not a regular file");
    } else if (st.st_size > kMaxStateFile) {
        fail(why, path + ": larger than 64 KiB");
    } else {
        std::string buf(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        // Starts at 0 so that an empty file, for which read() is not called, yields an empty
        // string and not a failure.
        ssize_t n = 0;
        while (got < buf.size() && (n = ::read(fd, buf.data() + got, buf.size() - got)) > 0)
            got += static_cast<std::size_t>(n);
        if (n < 0)
            fail(why, path + ": " + std::strerror(errno));
        else
            text = buf.substr(0, got);
    }
    ::close(fd);
    return text;
}

bool writeStateFile(const std::string& path, const std::string& text, std::string* why) {
    std::string where;
    if (const int err = writeFileWhole(path, text, &where))
        return fail(why, where + ": " + std::strerror(err));
    return true;
}

std::optional<std::string> writeNewFile(const std::string& folder, const std::string& stem,
                                        const std::string& ext, const std::string& text,
                                        std::string* why) {
    auto fail = [&](const std::string& path) -> std::optional<std::string> {
        if (why)
            *why = path + ": " + std::strerror(errno);
        return std::nullopt;
    };
    constexpr int kMostTries = 1000;
    for (int n = 1; n <= kMostTries; ++n) {
        const std::string path =
            folder + "/" + stem + (n == 1 ? "" : "-" + std::to_string(n)) + ext;
        // O_EXCL makes the test and the creation one step, so two processes cannot get the same
        // name. Only EEXIST moves on to the next number; another error, such as a missing folder,
        // ends the search.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(path);
        if (!writeAll(fd, text)) {
            // The lambda fail() reads errno, which close() and unlink() may change, so the write's
            // error is kept across the clean-up.
            const int e = errno;
            ::close(fd);
            ::unlink(path.c_str());
            errno = e;
            return fail(path);
        }
        // A full disk may take the write and refuse it only here: a copy
        // told saved must be on the disk.
        const int syncErr = ::fsync(fd) == 0 ? 0 : errno;
        // close() stands first so that it runs even after a failed fsync(); of two errors the
        // earlier, from fsync(), is reported.
        if (::close(fd) != 0 || syncErr != 0) {
            const int e = syncErr != 0 ? syncErr : errno;
            ::unlink(path.c_str());
            errno = e;
            return fail(path);
        }
        return path;
    }
    errno = EEXIST;
    return fail(folder + "/" + stem + ext);
}

}  // namespace isdnta
