// LinePacer: how many bytes a serial line of a given rate lets through by a
// given time, for a reader that must not take bytes faster than the line
// would carry them (isdnta-sim on a pseudo-terminal, whose master hands over
// whatever the client wrote at once).
//
// How it works: bytes cross one after another, 10 bits each, from the moment
// the line was last busy; an idle line banks at most 2 ms and a byte, so a
// pause does not let a burst through, and a reader a little late for a byte
// loses no line time. pause() holds the line (CTS off) until a time.
// Baud 0 is instant: everything passes, except during a pause. Times are
// milliseconds; inside, a millisecond is `baud` units and a byte 10000, so
// the arithmetic is exact.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/EventLoop.h"

namespace isdnta::sim {

class LinePacer {
  public:
    explicit LinePacer(long baud);

    // Bytes that may be taken at `now`, at most `most`.
    std::size_t allowance(Millis now, std::size_t most) const;
    void take(Millis now, std::size_t n);
    void pause(Millis until);
    // The earliest time the next byte can be taken (now when it can already).
    Millis nextAt(Millis now) const;

  private:
    std::int64_t base(Millis now) const;

    std::int64_t scale_;
    std::int64_t byteUnits_;
    std::int64_t bank_;  // the most line time an idle line saves up
    std::int64_t ready_ =
        0;  // when the bytes taken so far are across  // when the bytes taken so far are across
};

}  // namespace isdnta::sim
