// PyserialServer: pyserial's RFC 2217 server, the example its Debian package
// ships (rfc2217_server.py, one client at a time), started by a test on
// 127.0.0.1 in front of a serial device.
//
// How it works: Debian's own python3 runs the example unchanged through a
// small wrapper, written to the test's folder, that changes two things of
// its surroundings: the listening socket is bound to 127.0.0.1 (the example
// binds every address), and the modem-line ioctls a pseudo-terminal does
// not have (ENOTTY; a real port answers them) are taken as no lines, where
// the example would stop on the first RTS it sets. The wrapper says on its
// standard output when the server listens, which the constructor waits
// for; the server's log goes to <dir>/pyserial.log, where connections()
// counts the clients it took and idle() whether it has let the last one go
// (it takes the next only after its reader's 3 s time-out). url() is empty
// when python3-serial or its example is not installed (the test skips).
//
// Interface:
//   PyserialServer(dir, device)   start it; installed(), url()
//   connections(), idle()         from the server's log
#pragma once

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/FreePort.h"

namespace isdnta::test {

class PyserialServer {
  public:
    PyserialServer(const std::string& dir, const std::string& device)
        : log_(dir + "/pyserial.log") {
        const char* python = "/usr/bin/python3";
        const char* example = "/usr/share/doc/python3-serial/examples/rfc2217_server.py";
        if (::access(python, X_OK) != 0 || ::access(example, R_OK) != 0 ||
            ::access("/usr/lib/python3/dist-packages/serial/rfc2217.py", R_OK) != 0)
            return;
        const std::string wrapper = dir + "/rfc2217_server_on_loopback.py";
        std::ofstream(wrapper) << kWrapper;
        const std::string port = std::to_string(freeTcpPort());
        server_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{python, wrapper, log_, example, "-p", port, device},
            ChildProcess::EnvChanges{{"PYTHONPATH", std::nullopt}, {"PYTHONHOME", std::nullopt}},
            ChildProcess::Options{true, dir});
        if (server_->readLine(std::chrono::seconds(20)) == "listening")
            url_ = "rfc2217://127.0.0.1:" + port;
    }

    bool installed() const { return !url_.empty(); }
    const std::string& url() const { return url_; }

    int connections() const { return count("Connected by"); }
    bool idle() const { return count("Disconnected") == connections(); }

  private:
    int count(const std::string& what) const {
        const std::string log = fileText(log_);
        int n = 0;
        for (auto at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
            ++n;
        return n;
    }

    // argv: log file, the example, its arguments.
    static constexpr const char* kWrapper =
        R"(import errno, fcntl, runpy, socket, struct, sys, termios
import serial.serialposix

sys.stderr = open(sys.argv[1], "w", buffering=1)

bind, listen = socket.socket.bind, socket.socket.listen
socket.socket.bind = lambda self, address: bind(self, ("127.0.0.1", address[1]))


def listen_and_say(self, *args):
    listen(self, *args)
    print("listening", flush=True)


socket.socket.listen = listen_and_say

MODEM = (termios.TIOCMGET, termios.TIOCMBIS, termios.TIOCMBIC, termios.TIOCMSET)
ioctl = fcntl.ioctl


def modem_lines_or_none(fd, request, arg=0, *rest):
    try:
        return ioctl(fd, request, arg, *rest)
    except OSError as e:
        if e.errno != errno.ENOTTY or request not in MODEM:
            raise
        return struct.pack("I", 0) if request == termios.TIOCMGET else arg


shim = type(fcntl)("fcntl")
shim.__dict__.update(fcntl.__dict__)
shim.ioctl = modem_lines_or_none
serial.serialposix.fcntl = shim

sys.argv = sys.argv[2:]
runpy.run_path(sys.argv[0], run_name="__main__")
)";

    std::string log_;
    std::string url_;
    std::unique_ptr<ChildProcess> server_;
};

}  // namespace isdnta::test
