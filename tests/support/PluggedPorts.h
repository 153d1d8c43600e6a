// PluggedPorts: ports whose devices come and go, in front of emulated ones.
//
// How it works: `plugged` is what the machine has now, by port; the ports
// keep what they were given (`given`) until rescan() takes `plugged` again,
// as a scan the user starts does. A port opens the emulated adapter behind it
// only while it is given a device. portInfo() tells what each port is given.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/Comm.h"

namespace isdnta::test {

struct PluggedPorts : PortProvider {
    PluggedPorts(PortProvider& emulated, std::map<int, PortInfo> atStart)
        : inner(emulated), plugged(atStart), given(std::move(atStart)) {}

    std::unique_ptr<PortConnection> open(int port, Sink sink) override {
        return given.count(port) ? inner.open(port, std::move(sink)) : nullptr;
    }
    PortInfo portInfo(int port) const override {
        const auto it = given.find(port);
        return it == given.end() ? PortInfo{} : it->second;
    }
    void rescan() override {
        ++rescans;
        if (onRescan)
            onRescan();
        given = plugged;
    }

    PortProvider& inner;
    std::map<int, PortInfo> plugged;
    std::map<int, PortInfo> given;
    int rescans = 0;
    std::function<void()> onRescan;  // runs as rescan() starts
};

inline PortInfo deviceInfo(std::string name) {
    return {PortInfo::Kind::Device, std::move(name)};
}

}  // namespace isdnta::test
