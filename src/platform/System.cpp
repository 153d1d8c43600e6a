/*
 * Answers the form's questions through POSIX calls: whether a file is there, what it holds, what
 * full path a typed name stands for and which language the user has set. For the language,
 * PosixSystem looks up a locale name through env_, and langIdFromLocale() turns it into a Windows
 * number. Nothing is cached, so the environment and the disk are asked again at each call.
 */
#include "platform/System.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace isdnta {

std::uint16_t langIdFromLocale(const std::string& locale) {
    // Language and territory, without codeset or modifier: "nb_NO.UTF-8" -> "nb", "NO".
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    const auto us = name.find('_');
    const std::string lang = name.substr(0, us);
    // The test for npos is needed: npos + 1 wraps to 0, and "de" would otherwise get "de" as its
    // territory too.
    const std::string terr = us == std::string::npos ? "" : name.substr(us + 1);

    if (lang == "es") {
        static const struct {
            const char* t;
            std::uint16_t sub;
        } es[] = {{"ES", 1},  {"MX", 2},  {"GT", 4},  {"CR", 5},  {"PA", 6},
                  {"DO", 7},  {"VE", 8},  {"CO", 9},  {"PE", 10}, {"AR", 11},
                  {"EC", 12}, {"CL", 13}, {"UY", 14}, {"PY", 15}, {"BO", 16},
                  {"SV", 17}, {"HN", 18}, {"NI", 19}, {"PR", 20}, {"US", 21}};
        // The sub-language sits above the ten bits of the primary language, 0x0A for Spanish:
        // "es_MX" has sub 2, and 2 << 10 | 0x0A is 0x080A.
        for (const auto& e : es)
            if (terr == e.t)
                return static_cast<std::uint16_t>(e.sub << 10 | 0x0A);
        return 0x040A;
    }
    if (lang == "nb" || lang == "no")
        return 0x0414;
    if (lang == "nn")
        return 0x0814;
    if (lang == "nl")
        return terr == "BE" ? 0x0813 : 0x0413;
    if (lang == "zh") {
        if (terr == "TW")
            return 0x0404;
        if (terr == "HK")
            return 0x0C04;
        if (terr == "SG")
            return 0x1004;
        if (terr == "MO")
            return 0x1404;
        return 0x0804;
    }
    static const struct {
        const char* l;
        std::uint16_t id;
    } others[] = {{"de", 0x0407}, {"fr", 0x040C}, {"it", 0x0410}, {"ja", 0x0411}, {"ko", 0x0412},
                  {"pt", 0x0416}, {"sv", 0x041D}, {"da", 0x0406}, {"fi", 0x040B}, {"ru", 0x0419},
                  {"pl", 0x0415}, {"cs", 0x0405}, {"el", 0x0408}, {"tr", 0x041F}, {"hu", 0x040E}};
    // The territory plays no part here: "de_AT" and "de_DE" both give 0x0407. Names are compared
    // with case, so "DE" falls through to English.
    for (const auto& o : others)
        if (lang == o.l)
            return o.id;
    return 0x0409;
}

PosixSystem::PosixSystem(std::function<std::optional<std::string>(const char*)> env)
    : env_(std::move(env)) {
    // Calling an empty std::function throws, so the default is put in here and the language lookup
    // can call env_ untested.
    if (!env_) {
        env_ = [](const char* n) -> std::optional<std::string> {
            const char* v = std::getenv(n);
            if (!v)
                return std::nullopt;
            return std::string(v);
        };
    }
}

std::string absolutePath(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    // Given a null buffer, getcwd() allocates one itself, which has to be released with free().
    char* here = ::getcwd(nullptr, 0);
    if (!here)
        return path;
    std::string whole = here;
    std::free(here);
    std::string rest = path;
    // Each turn drops one "./" and any further slashes after it: ".//./a" becomes "./a", then "a".
    // A leading "../" stays as it is.
    while (rest.starts_with("./"))
        rest.erase(0, rest.find_first_not_of('/', 1));
    if (rest.empty() || rest == ".")
        return whole;
    return whole + (whole.ends_with('/') ? "" : "/") + rest;
}

bool PosixSystem::fileExists(const std::string& path) const {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> PosixSystem::readFile(const std::string& path, FileProblem* why) const {
    auto fail = [why](FileProblem::Kind kind, int err = 0) -> std::optional<std::string> {
        if (why)
            *why = {kind, err ? std::strerror(err) : ""};
        return std::nullopt;
    };
    // Non-blocking, so a FIFO with no writer cannot hold the window; what is
    // not a regular file is refused before a byte is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return fail(FileProblem::Kind::Unreadable, errno);
    // Closes the file at every return below. errno is handed to fail() as an argument, so it is
    // read before this close() can change it.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return fail(FileProblem::Kind::Unreadable, errno);
    if (!S_ISREG(st.st_mode))
        return fail(FileProblem::Kind::NotRegular);
    if (static_cast<std::uintmax_t>(st.st_size) > kMaxReadFile)
        return fail(FileProblem::Kind::TooBig);
    std::string bytes;
    char buf[65536];
    // Reads to the end of the file and not just st_size bytes, since the size can change after
    // fstat() and files under /proc may report 0. The string can pass the limit by at most one
    // buffer, 65536 bytes, before it is refused.
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return fail(FileProblem::Kind::Unreadable, errno);
        if (n == 0)
            break;
        bytes.append(buf, static_cast<std::size_t>(n));
        // A file that grows while it is read is held to the same limit.
        if (bytes.size() > kMaxReadFile)
            return fail(FileProblem::Kind::TooBig);
    }
    // Wipes what an earlier call may have left there, so that a result goes with Kind::None.
    if (why)
        *why = {};
    return bytes;
}

std::uint16_t PosixSystem::userDefaultLangID() const {
    // Listed in the POSIX order of precedence. The first non-empty value decides, even if its
    // language is unknown: LC_ALL=C with LANG=de_DE.UTF-8 gives 0x0409.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        auto v = env_(var);
        if (v && !v->empty())
            return langIdFromLocale(*v);
    }
    return 0x0409;
}

}  // namespace isdnta
