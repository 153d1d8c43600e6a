// Adapter: the emulated ISDN terminal adapter's AT-command interpreter.
//
// How it works: receive() takes the bytes the host sent and returns what the
// adapter answers, at once; the transports (SimPort in-process, isdnta-sim on
// a pseudo-terminal) add the reply delay and split replies into deliveries.
// Commands end with CR. With echo on (the power-up state) every received
// byte is echoed as it arrives. Replies are framed CR LF ... CR LF.
//
// Knobs (AdapterOptions): a silent port, another device (a reply without
// "ISDN"), the reply delay, and replies split into many small deliveries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventLoop.h"

namespace isdnta::sim {

struct AdapterOptions {
    enum class Mode { Adapter, Silent, OtherDevice };
    Mode mode = Mode::Adapter;
    std::string versionLine = "ISDN TA V2.23 (emulated)";
    std::string otherDeviceLine = "56000 Data/Fax Modem";
    Millis replyDelay = 20;  // from the command's CR to the reply's first byte
    std::size_t chunk = 0;   // bytes per delivery; 0 delivers a reply whole
    Millis chunkGap = 2;     // between deliveries of one reply
};

// Parses knob words such as "silent", "other", "delay=50", "chunk=1",
// "gap=3", "version=TEXT" (comma separated); unknown words are errors.
bool parseAdapterOptions(std::string_view knobs, AdapterOptions& out, std::string* error);

class Adapter {
  public:
    explicit Adapter(AdapterOptions opts = {});

    std::string receive(std::string_view bytes);

    const AdapterOptions& options() const { return opts_; }
    bool echo() const { return echo_; }
    // Every command line received, without its CR, in order.
    const std::vector<std::string>& commands() const { return commands_; }

  private:
    std::string execute(const std::string& line);

    AdapterOptions opts_;
    bool echo_ = true;
    std::string line_;
    std::vector<std::string> commands_;
};

}  // namespace isdnta::sim
