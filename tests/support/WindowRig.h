// WindowRig: what the end-to-end tests that build the window in their own
// process share: the environment the App reads, a control's centre for
// clicks through the window, and a file's bytes; and for a test that runs
// the program itself, its environment and where a tool is on the PATH.
//
// How it works: the environment gives one port a device (or, given none,
// leaves that port to the settings file) and the other ports empty, sends the
// trace to a file and looks for the settings file in "config" beside the
// trace; what the window remembers goes to a state folder of that
// trace's own, so no start meets what another left; every other variable comes from the process,
// which runs in the tests' own environment (support/TestEnvironment.h): no HOME, log, locale or
// port of the user's. The program run as a child draws offscreen.
#pragma once

#include <unistd.h>

#include <QPoint>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "qt/App.h"
#include "support/ChildProcess.h"

namespace isdnta::test {

using Variables = std::map<std::string, std::optional<std::string>>;

inline Variables programVariables(const std::string& traceFile, int port,
                                  const std::optional<std::string>& device) {
    Variables vars = {{"ISDNTA_TRACE", traceFile},
                      {"XDG_CONFIG_HOME", traceFile.substr(0, traceFile.rfind('/')) + "/config"},
                      {"XDG_STATE_HOME", traceFile + ".state"}};
    for (int n = 1; n <= qt::kPortCount; ++n)
        vars["ISDNTA_COM" + std::to_string(n)] = n == port ? device : std::string();
    return vars;
}

inline qt::EnvLookup windowEnvironment(const std::string& traceFile, int port,
                                       const std::optional<std::string>& device) {
    return [vars = programVariables(traceFile, port, device)](const std::string& name) {
        auto it = vars.find(name);
        return it != vars.end() ? it->second : qt::processEnvironment(name);
    };
}

inline ChildProcess::EnvChanges childEnvironment(const std::string& traceFile, int port,
                                                 const std::string& device) {
    Variables vars = programVariables(traceFile, port, device);
    vars["QT_QPA_PLATFORM"] = "offscreen";
    return {vars.begin(), vars.end()};
}

inline std::optional<std::string> onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (std::size_t at = 0; at <= dirs.size();) {
        const std::size_t colon = std::min(dirs.find(':', at), dirs.size());
        const std::string candidate = dirs.substr(at, colon - at) + "/" + program;
        if (colon > at && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        at = colon + 1;
    }
    return std::nullopt;
}

inline QPoint centreOf(qt::MainWindow& window, const std::string& control) {
    QWidget* w = window.views().widget(control);
    return w->mapTo(&window, w->rect().center());
}

inline std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace isdnta::test
