// SocatPty: socat serving a pseudo-terminal of its own, linked at a path of
// the test's, that passes the bytes on to a device and back, as socat
// provides a network terminal server's line:
// `socat pty,link=LINK,raw,echo=0 FILE:DEVICE,raw,echo=0`. socat keeps the
// slave of its pseudo-terminal open as well as the master.
//
// How it works: the constructor starts socat and waits (a bounded time) for
// the link to appear; the destructor ends socat. installed() is false
// without /usr/bin/socat (Debian package socat), ready() once the link is
// there.
//
// Interface:
//   SocatPty(link, device)   start
//   installed() / ready()    socat found / its pseudo-terminal linked
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"

namespace isdnta::test {

class SocatPty {
  public:
    SocatPty(const std::string& link, const std::string& device) : link_(link) {
        const char* socat = "/usr/bin/socat";
        if (::access(socat, X_OK) != 0)
            return;
        socat_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{socat, "pty,link=" + link + ",raw,echo=0",
                                     "FILE:" + device + ",raw,echo=0"},
            ChildProcess::EnvChanges{}, ChildProcess::Options{});
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!ready() && std::chrono::steady_clock::now() < end &&
               !socat_->waitExit(std::chrono::milliseconds(0)))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    bool installed() const { return socat_ != nullptr; }
    bool ready() const { return installed() && std::filesystem::exists(link_); }

  private:
    std::string link_;
    std::unique_ptr<ChildProcess> socat_;
};

}  // namespace isdnta::test
