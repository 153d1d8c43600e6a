#include "platform/StateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool makeFolder(const std::string& path, std::string* why) {
    std::string::size_type at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        const std::string part = path.substr(0, at);
        if (part.empty())
            continue;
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
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return fail(path);
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const int e = errno;
                ::close(fd);
                ::unlink(path.c_str());
                errno = e;
                return fail(path);
            }
            done += static_cast<std::size_t>(w);
        }
        if (::close(fd) != 0)
            return fail(path);
        return path;
    }
    errno = EEXIST;
    return fail(folder + "/" + stem + ext);
}

}  // namespace isdnta
