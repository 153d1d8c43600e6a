// PluggedPorts: ports with devices, in front of emulated ones.
//
// How it works: `given` is what stands behind each port; a port opens the
// emulated adapter behind it only while it is given a device. portInfo()
// tells what each port is given.
#pragma once

#include <map>
#include <memory>
#include <utility>

#include "platform/Comm.h"

namespace isdnta::test {

struct PluggedPorts : PortProvider {
    PluggedPorts(PortProvider& emulated, std::map<int, PortInfo> atStart)
        : inner(emulated), given(std::move(atStart)) {}

    std::unique_ptr<PortConnection> open(int port, Sink sink) override {
        return given.count(port) ? inner.open(port, std::move(sink)) : nullptr;
    }
    PortInfo portInfo(int port) const override {
        const auto it = given.find(port);
        return it == given.end() ? PortInfo{} : it->second;
    }

    PortProvider& inner;
    std::map<int, PortInfo> given;
};

inline PortInfo deviceInfo(std::string name) {
    return {PortInfo::Kind::Device, std::move(name)};
}

}  // namespace isdnta::test
