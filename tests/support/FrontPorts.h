// FrontPorts: a provider in front of the emulated ports (or any other), for
// a test that must refuse a port, hear what the adapter says, or say words
// of its own on the line.
//
// How it works: open() refuses the ports in `refusals` with their reason
// (lastOpenFailure()); any other it opens behind, with the sink `onOpen`
// makes of the form's (the form's own when not set), and keeps that sink in
// `sink` for the test to deliver through. Nothing else is passed on: a
// port's info and a rescan are the plain provider's.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/Comm.h"

namespace isdnta::test {

struct FrontPorts : PortProvider {
    explicit FrontPorts(PortProvider& p) : inner(p) {}

    std::unique_ptr<PortConnection> open(int port, Sink s) override {
        ++opens;
        const auto it = refusals.find(port);
        last = it == refusals.end() ? OpenFailure{} : it->second;
        if (it != refusals.end())
            return nullptr;
        sink = onOpen ? onOpen(std::move(s)) : std::move(s);
        return inner.open(port, sink);
    }
    OpenFailure lastOpenFailure() const override { return last; }

    PortProvider& inner;
    std::map<int, OpenFailure> refusals;  // ports that exist but do not open
    std::function<Sink(Sink)> onOpen;     // the sink the port is given, from the form's
    Sink sink;                            // the last opened port's
    int opens = 0;                        // calls of open(), refused ones too
    OpenFailure last;
};

}  // namespace isdnta::test
