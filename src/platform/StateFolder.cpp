#include "platform/StateFolder.h"

#include <sys/stat.h>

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

}  // namespace isdnta
