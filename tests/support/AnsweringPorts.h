// AnsweringPorts: a device on COM3 that answers every command line, for the
// settings scenarios.
//
// How it works: each CR-terminated line is echoed and answered 20 ms later,
// with a reply line when one is set for it, then OK (ERROR for refused
// command fields, nothing when it answers no OK at all). Replies can be split
// into deliveries of a few bytes. A slow line (msPerByte) holds written bytes
// in outQueue() until they have crossed it; what was still queued when the
// port closed is kept in unsentAtClose. A device that is gone from a command
// on (goneFrom) still takes the lines but answers nothing, or with hangsUp
// reports the hang-up a driver would.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/Comm.h"

namespace isdnta::test {

struct AnsweringPorts : PortProvider {
    explicit AnsweringPorts(EventLoop& l) : loop(l) {}
    struct Conn : PortConnection {
        Conn(AnsweringPorts& p, Sink s) : ports(p), sink(std::move(s)) {}
        ~Conn() override { ports.unsentAtClose = outQueue(); }
        void write(std::string_view bytes) override {
            const Millis now = ports.loop.now();
            freeAt = std::max(freeAt, now) + static_cast<Millis>(bytes.size()) * ports.msPerByte;
            for (char c : bytes) {
                if (c != '\r') {
                    line += c;
                    continue;
                }
                ports.received.push_back(line);
                ports.gone =
                    ports.gone || (!ports.goneFrom.empty() && line.starts_with(ports.goneFrom));
                if (ports.gone) {
                    if (ports.hangsUp && hangUp)
                        std::exchange(hangUp, nullptr)("the device hung up or was unplugged");
                    line.clear();
                    continue;
                }
                const bool refused = ports.refuse.count(line.substr(0, line.find('='))) > 0;
                std::string reply = line + "\r\r\n";
                if (auto it = ports.replies.find(line); it != ports.replies.end())
                    reply += it->second + "\r\n";
                if (!ports.noOk)
                    reply += std::string(refused ? "ERROR" : "OK") + "\r\n";
                const std::size_t chunk = ports.chunk ? ports.chunk : reply.size();
                for (std::size_t at = 0; at < reply.size(); at += chunk)
                    ports.loop.arm(20 + static_cast<Millis>(at / chunk),
                                   [s = sink, part = reply.substr(at, chunk)] { s(part); });
                line.clear();
            }
        }
        void purgeRx() override {}
        void onHangUp(HangUp fn) override { hangUp = std::move(fn); }
        bool hungUp() const override { return ports.gone && ports.hangsUp; }
        int outQueue() const override {
            const Millis left = freeAt - ports.loop.now();
            return left <= 0 ? 0 : static_cast<int>((left + ports.msPerByte - 1) / ports.msPerByte);
        }
        AnsweringPorts& ports;
        Sink sink;
        std::string line;
        Millis freeAt = 0;
        HangUp hangUp;
    };
    std::unique_ptr<PortConnection> open(int port, Sink sink) override {
        if (port != 3 || busy)
            return nullptr;
        return std::make_unique<Conn>(*this, std::move(sink));
    }
    EventLoop& loop;
    std::vector<std::string> received;
    std::set<std::string> refuse;  // command fields answered ERROR, e.g. "ATP"
    bool busy = false;
    Millis msPerByte = 0;                        // a slow line; 0: bytes leave at once
    int unsentAtClose = -1;                      // bytes still queued when the port closed
    std::map<std::string, std::string> replies;  // command line -> reply line
    bool noOk = false;                           // answers without OK or ERROR
    std::size_t chunk = 0;                       // bytes a delivery; 0: whole
    std::string goneFrom;                        // the command that the device is gone at
    bool gone = false;
    bool hangsUp = false;  // gone, it reports a hang-up (unplugged), else falls silent
};

}  // namespace isdnta::test
