// Sredird: sredird, an RFC 2217 server run as inetd runs it (a process per
// connection), started by a test on 127.0.0.1 in front of a serial device.
//
// How it works: socat listens and, for each connection, forks and becomes
// sredird (EXEC with nofork), the connection its standard input and output,
// as inetd would hand it over; each sredird opens and locks the device, its
// lock file in the test's folder, and ends with its connection. socat runs
// in a process group of its own, so the destructor ends it together with
// every sredird it started. The constructor waits until socat's log
// (<dir>/sredird-socat.log) says it listens; connections() counts the
// connections that log shows taken. url() is empty when sredird or socat is
// not installed (the test skips).
//
// Interface:
//   Sredird(dir, device)    start it; installed(), url(), connections()
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/FreePort.h"

namespace isdnta::test {

class Sredird {
  public:
    Sredird(const std::string& dir, const std::string& device) : log_(dir + "/sredird-socat.log") {
        const char* sredird = "/usr/sbin/sredird";
        const char* socat = "/usr/bin/socat";
        if (::access(sredird, X_OK) != 0 || ::access(socat, X_OK) != 0)
            return;
        const std::string name = device.substr(device.rfind('/') + 1);
        const std::string port = std::to_string(freeTcpPort());
        // Log level 5 (notice) to syslog, where there is one.
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{socat, "-d", "-d", "-lf", log_,
                                     "TCP-LISTEN:" + port + ",bind=127.0.0.1,reuseaddr,fork",
                                     "EXEC:" + std::string(sredird) + " 5 " + device + " " + dir +
                                         "/LCK.." + name + ",nofork"},
            ChildProcess::EnvChanges{}, ChildProcess::Options{false, dir, {}, true});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end &&
               fileText(log_).find("listening on") == std::string::npos)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        url_ = "rfc2217://127.0.0.1:" + port;
    }
    ~Sredird() {
        if (server_)
            server_->signalGroup(SIGKILL);
    }
    Sredird(const Sredird&) = delete;
    Sredird& operator=(const Sredird&) = delete;

    bool installed() const { return !url_.empty(); }
    const std::string& url() const { return url_; }

    int connections() const {
        const std::string log = fileText(log_);
        int n = 0;
        for (auto at = log.find("accepting connection"); at != std::string::npos;
             at = log.find("accepting connection", at + 1))
            ++n;
        return n;
    }

  private:
    std::string log_;
    std::string url_;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace isdnta::test
