#include "support/TestEnvironment.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace isdnta::test {
namespace {

std::string before;
std::string home;

void removeHome() {
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

void setVar(const char* name, const std::string& value) {
    ::setenv(name, value.c_str(), 1);
}

}  // namespace

void enterTestEnvironment() {
    if (!home.empty())
        return;
    const char* was = std::getenv("HOME");
    before = was ? was : "";

    std::string tmpl = "/tmp/isdnta-home-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        std::perror("isdnta tests: no scratch HOME");
        std::exit(2);
    }
    home = tmpl;
    // Forked children leave by _exit or exec, so only this process removes it.
    std::atexit(removeHome);

    // Without XAUTHORITY, X clients look for the authority in HOME.
    if (!std::getenv("XAUTHORITY") && std::getenv("DISPLAY") && !before.empty())
        setVar("XAUTHORITY", before + "/.Xauthority");

    std::vector<std::string> dropped;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("ISDNTA_", 0) == 0)
            dropped.push_back(entry.substr(0, entry.find('=')));
    }
    // COLUMNS would set the width of the shell's tables in a pipe.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE", "COLUMNS"})
        dropped.emplace_back(name);
    for (const std::string& name : dropped)
        ::unsetenv(name.c_str());

    setVar("HOME", home);
    setVar("LANG", "C.UTF-8");
    // XDG_RUNTIME_DIR stays: it holds the session's sockets, not settings.
    // Without one, Qt warns and makes its own under /tmp.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string runtime = home + "/runtime";
        ::mkdir(runtime.c_str(), 0700);
        setVar("XDG_RUNTIME_DIR", runtime);
    }
    const struct {
        const char* name;
        const char* folder;
    } xdg[] = {{"XDG_CONFIG_HOME", "/.config"},
               {"XDG_DATA_HOME", "/.local/share"},
               {"XDG_STATE_HOME", "/.local/state"},
               {"XDG_CACHE_HOME", "/.cache"}};
    for (const auto& x : xdg) {
        std::filesystem::create_directories(home + x.folder);
        setVar(x.name, home + x.folder);
    }
}

const std::string& homeBeforeTests() {
    return before;
}

const std::string& testHome() {
    return home;
}

}  // namespace isdnta::test
