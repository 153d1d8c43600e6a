// HandPorts: a port with nothing behind it, driven by the test's hand: what
// the form writes is kept in `written`, what it receives the test hands to
// `sink` as a reader thread would, and the device is lost when the test says.
//
// How it works: every port opens one connection onto this object. outQueue()
// is 0, or with `drains` false everything ever written: output that never
// leaves, as behind CTS held off for good.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Comm.h"

namespace isdnta::test {

struct HandPorts : PortProvider {
    struct Conn : PortConnection {
        explicit Conn(HandPorts& p) : ports(p) {}
        void write(std::string_view b) override { ports.written += b; }
        void purgeRx() override { ++ports.purges; }
        int outQueue() const override {
            return ports.drains ? 0 : static_cast<int>(ports.written.size());
        }
        void onHangUp(HangUp fn) override { ports.hangUp = std::move(fn); }
        bool hungUp() const override { return ports.lost; }
        HandPorts& ports;
    };
    std::unique_ptr<PortConnection> open(int, Sink s) override {
        sink = std::move(s);
        return std::make_unique<Conn>(*this);
    }

    Sink sink;
    PortConnection::HangUp hangUp;  // the form's, to call when the device is lost
    std::string written;
    int purges = 0;
    bool lost = false;
    bool drains = true;
};

}  // namespace isdnta::test
