/*
 * Keeps one moving mark, ready_, in units of 1/scale_ ms. base() derives from it where the next
 * byte starts, and allowance() and nextAt() measure from there. take() moves the mark unchecked,
 * so n must stay within allowance() for the same time.
 */
#include "sim/LinePacer.h"

#include <algorithm>

namespace isdnta::sim {

namespace {
constexpr Millis kBankMs = 2;
}

// The byte on top: a slow line whose byte takes longer than the 2 ms would
// otherwise never have one due.
LinePacer::LinePacer(long baud)
    : scale_(baud > 0 ? baud : 1),
      byteUnits_(baud > 0 ? 10000 : 0),
      bank_(kBankMs * scale_ + byteUnits_) {}

std::int64_t LinePacer::base(Millis now) const {
    const std::int64_t u = now * scale_;
    return std::max(ready_, byteUnits_ == 0 ? u : u - bank_);
}

std::size_t LinePacer::allowance(Millis now, std::size_t most) const {
    const std::int64_t u = now * scale_;
    const std::int64_t from = base(now);
    if (from > u)
        return 0;
    if (byteUnits_ == 0)
        return most;
    return static_cast<std::size_t>(
        std::min<std::int64_t>((u - from) / byteUnits_, static_cast<std::int64_t>(most)));
}

void LinePacer::take(Millis now, std::size_t n) {
    ready_ = base(now) + static_cast<std::int64_t>(n) * byteUnits_;
}

void LinePacer::pause(Millis until) {
    ready_ = std::max(ready_, until * scale_);
}

Millis LinePacer::nextAt(Millis now) const {
    const std::int64_t next = base(now) + byteUnits_;
    // Rounds up to a whole millisecond: at 9600 baud a byte due at 10000 units gives 2, since 1 ms
    // is only 9600.
    return std::max(now, (next + scale_ - 1) / scale_);
}

}  // namespace isdnta::sim
