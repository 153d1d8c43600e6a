// WindowRig: what the end-to-end tests that build the window in their own
// process share: the environment the App reads, a control's centre for
// clicks through the window, and a file's bytes.
//
// How it works: the environment gives one port a device and leaves the other
// ports empty, sends the trace to a file and sets an English locale; every
// other variable comes from the process.
#pragma once

#include <QPoint>
#include <QWidget>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "qt/App.h"

namespace isdnta::test {

inline qt::EnvLookup windowEnvironment(const std::string& traceFile, int port,
                                       const std::string& device) {
    std::map<std::string, std::optional<std::string>> vars = {{"ISDNTA_TRACE", traceFile},
                                                              {"LC_ALL", std::nullopt},
                                                              {"LC_MESSAGES", std::nullopt},
                                                              {"LANG", "C.UTF-8"}};
    for (int n = 1; n <= qt::kPortCount; ++n)
        vars["ISDNTA_COM" + std::to_string(n)] = n == port ? device : "";
    return [vars](const std::string& name) {
        auto it = vars.find(name);
        return it != vars.end() ? it->second : qt::processEnvironment(name);
    };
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
