// ShellUpgrade: `isdnta upgrade --json` run by a test on several ports at
// once, COM1 a local adapter and the others named by URL.
//
// How it works: the binary runs with its folders in the test's scratch dir,
// COM1 mapped to `local` and COM2..COM8 empty (so the machine's own devices
// are left alone), standard output and error into <dir>/out and <dir>/err.
// Each port's "result" event is read back from the output, by port name.
// A test whose point is the image arriving exact stops the run there: the
// emulated adapter writes <link>.img on the termination record, while the
// run still waits for its answer; a run stopped then by SIGINT ends as any
// interrupted one (130, each port's result "interrupted").
//
// Interface:
//   shellUpgrade(dir, local, ports, file, limit)   exit status, or nullopt
//   startShellUpgrade(dir, local, ports, file)     the running program
//   resultEvents(dir)                              port name -> its result
//   imagesArrive(app, images, limit)               every file holds its bytes
//                                                  before the program ends
//   expectInterruptedAfterImages(app, dir, ports)  SIGINT, then as interrupted
//   upgradeUntilImages(dir, local, ports, file, images, limit)
//                                    the three above, one after the other
#pragma once

#include <gtest/gtest.h>
#include <signal.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"

namespace isdnta::test {

inline std::unique_ptr<ChildProcess> startShellUpgrade(const std::string& dir,
                                                       const std::string& local,
                                                       const std::vector<std::string>& ports,
                                                       const std::string& file) {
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
    return std::make_unique<ChildProcess>(argv, env, ChildProcess::Options{false, dir});
}

inline std::optional<int> shellUpgrade(const std::string& dir, const std::string& local,
                                       const std::vector<std::string>& ports,
                                       const std::string& file, std::chrono::milliseconds limit) {
    const auto app = startShellUpgrade(dir, local, ports, file);
    if (!app->started())
        return std::nullopt;
    return app->waitExit(limit);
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

// Each pair: an image file and the bytes it must come to hold.
inline bool imagesArrive(ChildProcess& app,
                         const std::vector<std::pair<std::string, std::string>>& images,
                         std::chrono::milliseconds limit) {
    auto allIn = [&] {
        for (const auto& [file, want] : images)
            if (fileText(file) != want)
                return false;
        return true;
    };
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end && !app.waitExit(std::chrono::milliseconds(0))) {
        if (allIn())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The images are in and each run waits for the adapter's answer: none has
// ended yet, and SIGINT ends every one as interrupted, not failed.
inline void expectInterruptedAfterImages(ChildProcess& app, const std::string& dir,
                                         const std::vector<std::string>& ports) {
    EXPECT_TRUE(resultEvents(dir).empty()) << "a run ended before its answer\n"
                                           << fileText(dir + "/out");
    app.signal(SIGINT);
    EXPECT_EQ(app.waitExit(std::chrono::seconds(30)), 130) << fileText(dir + "/err");
    const std::map<std::string, QJsonObject> result = resultEvents(dir);
    for (const std::string& port : ports) {
        SCOPED_TRACE(port);
        const QJsonObject r = result.count(port) ? result.at(port) : QJsonObject();
        EXPECT_EQ(r.value("result").toString().toStdString(), "interrupted")
            << r.value("text").toString().toStdString();
        EXPECT_EQ(r.value("code").toInt(), 130);
    }
}

// The upgrade on these ports, stopped once every image is in.
inline void upgradeUntilImages(const std::string& dir, const std::string& local,
                               const std::vector<std::string>& ports, const std::string& file,
                               const std::vector<std::pair<std::string, std::string>>& images,
                               std::chrono::milliseconds limit) {
    const auto app = startShellUpgrade(dir, local, ports, file);
    ASSERT_TRUE(app->started());
    EXPECT_TRUE(imagesArrive(*app, images, limit))
        << "an image differs\n"
        << fileText(dir + "/out") << fileText(dir + "/err");
    expectInterruptedAfterImages(*app, dir, ports);
}

}  // namespace isdnta::test
