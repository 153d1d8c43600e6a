// ShellUpgrade: `isdnta upgrade --json` run by a test on several ports at
// once, COM1 a local adapter and the others named by URL.
//
// How it works: the binary runs with its folders in the test's scratch dir,
// COM1 mapped to `local` and COM2..COM8 empty (so the machine's own devices
// are left alone), standard output and error into <dir>/out and <dir>/err.
// Each port's "result" event is read back from the output, by port name.
//
// Interface:
//   shellUpgrade(dir, local, ports, file, limit)   exit status, or nullopt
//   resultEvents(dir)                              port name -> its result
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"

namespace isdnta::test {

inline std::optional<int> shellUpgrade(const std::string& dir, const std::string& local,
                                       const std::vector<std::string>& ports,
                                       const std::string& file, std::chrono::milliseconds limit) {
    ChildProcess::EnvChanges env{{"LANG", "C.UTF-8"},
                                 {"XDG_CONFIG_HOME", dir + "/config"},
                                 {"XDG_STATE_HOME", dir + "/state"},
                                 {"ISDNTA_COM1", local}};
    for (int n = 2; n <= 8; ++n)
        env.emplace_back("ISDNTA_COM" + std::to_string(n), std::string());
    const char* toFiles = "out=$0; err=$1; shift; exec \"$@\" >$out 2>$err";
    std::vector<std::string> argv{"/bin/sh",    "-c",       toFiles,   dir + "/out",
                                  dir + "/err", ISDNTA_BIN, "upgrade", "--json"};
    for (const std::string& port : ports)
        argv.insert(argv.end(), {"--port", port});
    argv.push_back(file);
    ChildProcess app(argv, env, ChildProcess::Options{false, dir});
    if (!app.started())
        return std::nullopt;
    return app.waitExit(limit);
}

inline std::map<std::string, QJsonObject> resultEvents(const std::string& dir) {
    std::map<std::string, QJsonObject> out;
    std::istringstream in(fileText(dir + "/out"));
    for (std::string line; std::getline(in, line);) {
        const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (e.value("event").toString() == "result")
            out[e.value("port").toString().toStdString()] = e;
    }
    return out;
}

}  // namespace isdnta::test
