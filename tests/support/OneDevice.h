// OneDevice: a PortProvider whose every port is one device through the real
// serial driver, for Comm on a pseudo-terminal without the port map.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "platform/Comm.h"
#include "ports/SerialPortDriver.h"

namespace isdnta::test {

class OneDevice : public PortProvider {
  public:
    explicit OneDevice(std::string device) : device_(std::move(device)) {}
    std::unique_ptr<PortConnection> open(int, Sink sink) override {
        return qt::SerialPortDriver::open(device_, std::move(sink));
    }

  private:
    std::string device_;
};

}  // namespace isdnta::test
