// Flood: what a line that chatters carries during the transfer (the flood
// knob), for the transports to send between the adapter's replies.
//
// How it works: from the arrival of the firmware line the knob names until
// that of the termination record (or until the device vanishes), in each
// upgrade afresh, `rate` bytes a second of '~' run at an even pace, counted
// from the start; with line ends, the last two of every 64 are CR LF instead
// (lines of 62). A '~' is no letter, so a reply word said into the flood is
// still a word of its own. take() hands over what is due by a time and not
// taken yet, never more than `most`: a line does not keep what no one read,
// so older bytes are passed over.
//
// Interface:
//   Flood(options)        off unless the knob is set
//   follow(adapter, at)   after the adapter took bytes that arrived at `at`
//   take(now, most)       the flood's bytes due by now
//   running(now)          bytes are still to come after now
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "sim/Adapter.h"

namespace isdnta::sim {

class Flood {
  public:
    explicit Flood(const AdapterOptions& o) : Flood(o.floodFrom, o.floodRate, o.floodEnds) {}
    Flood(long from, long rate, bool ends) : from_(from), rate_(rate), ends_(ends) {}

    void follow(const Adapter& a, Millis at);
    std::string take(Millis now, std::size_t most = std::numeric_limits<std::size_t>::max());
    bool running(Millis now) const { return started_ && (!ended_ || due(now) > sent_); }

  private:
    std::int64_t due(Millis now) const;

    long from_;
    long rate_;
    bool ends_;
    bool started_ = false;
    bool ended_ = false;
    Millis start_ = 0;
    Millis end_ = 0;
    std::int64_t sent_ = 0;
};

}  // namespace isdnta::sim
