/*
 * Both functions pass the path through targetOf() first and give only the resolved target to
 * AtomicFile, whose nonzero return is put into words as an errno value.
 */
#include "shell/ProfileOutput.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/AtomicFile.h"

namespace isdnta::shell {

namespace {

// The file a profile for `path` goes into, a link followed; or why not.
std::optional<std::string> targetOf(const std::string& path, std::string& target) {
    target = path;
    struct stat st {};
    // lstat() sees the link itself; a path that does not exist yet passes this test and the one
    // below, as a new file.
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return std::string("a link that leads nowhere: ") + std::strerror(errno);
        target = real;
        std::free(real);
    }
    // Asked again, since after a link `st` still describes the link and not its file.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return std::string("not a regular file: the profile is written into files only");
    return std::nullopt;
}

}  // namespace

std::optional<std::string> profileTargetProblem(const std::string& path) {
    std::string target;
    if (auto why = targetOf(path, target))
        return why;
    if (const int err = canMakeBeside(target))
        return std::string(std::strerror(err));
    return std::nullopt;
}

std::optional<std::string> writeProfileFile(const std::string& path, const std::string& text) {
    std::string target;
    // Resolved afresh, so a link changed since profileTargetProblem() is followed to where it
    // points now.
    if (auto why = targetOf(path, target))
        return why;
    if (const int err = writeFileWhole(target, text))
        return std::string(std::strerror(err));
    return std::nullopt;
}

}  // namespace isdnta::shell
