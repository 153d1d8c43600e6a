// Ser2net: a real terminal server (ser2net) started by a test on
// 127.0.0.1, in front of serial devices the test names.
//
// How it works: one connection per line given, each on a TCP port free when
// asked: an Rfc2217 line gets a telnet(rfc2217) accepter, a Tcp line a raw
// one, a Telnet line telnet without the COM port option; the device is opened at 9600 baud, no
// modem lines (local), so a line set to anything else was set by the client. The configuration goes
// to <dir>/ser2net.yaml; the server runs in the foreground with HOME set to
// `dir`, without UUCP lock files (a killed server would leave them in
// /var/lock), and the constructor waits until every port accepts. urls() are in
// the order of the lines; empty when ser2net is not installed (the test
// skips). stop() kills the server as a switched-off box would go.
//
// Interface:
//   Ser2net(dir, lines)     start it; installed(), urls()
//   stop(sig)               the server goes (SIGKILL unless told)
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FreePort.h"

namespace isdnta::test {

class Ser2net {
  public:
    enum class Kind { Rfc2217, Tcp, Telnet };
    struct Line {
        Kind kind;
        std::string device;
    };

    Ser2net(const std::string& dir, const std::vector<Line>& lines) {
        const std::string bin = binary();
        if (bin.empty())
            return;
        std::string conf;
        std::vector<int> ports;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int port = freeTcpPort();
            ports.push_back(port);
            const Kind kind = lines[i].kind;
            conf += "connection: &c" + std::to_string(i) + "\n  accepter: " +
                    (kind == Kind::Rfc2217  ? "telnet(rfc2217),tcp,"
                     : kind == Kind::Telnet ? "telnet,tcp,"
                                            : "tcp,") +
                    "127.0.0.1," + std::to_string(port) + "\n  connector: serialdev," +
                    lines[i].device + ",9600n81,local\n";
            urls_.push_back((kind == Kind::Tcp ? "tcp://127.0.0.1:" : "rfc2217://127.0.0.1:") +
                            std::to_string(port));
        }
        const std::string path = dir + "/ser2net.yaml";
        std::ofstream(path) << conf;
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{bin, "-n", "-u", "-c", path, "-P", dir + "/ser2net.pid"},
            ChildProcess::EnvChanges{{"HOME", dir}}, ChildProcess::Options{true, dir});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (const int port : ports)
            while (std::chrono::steady_clock::now() < end && !accepts(port))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    bool installed() const { return !urls_.empty(); }
    const std::vector<std::string>& urls() const { return urls_; }

    void stop(int sig = SIGKILL) {
        if (server_)
            server_->signal(sig);
    }

  private:
    static std::string binary() {
        for (const char* b : {"/usr/sbin/ser2net", "/usr/bin/ser2net"})
            if (::access(b, X_OK) == 0)
                return b;
        return {};
    }

    static bool accepts(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }

    std::vector<std::string> urls_;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace isdnta::test
