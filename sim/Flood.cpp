/*
 * Turns elapsed time into bytes: follow() takes the start and end times from the adapter's state,
 * due() works out the total owed so far, and take() hands over what sent_ has not yet counted.
 */
#include "sim/Flood.h"

#include <algorithm>

namespace isdnta::sim {

void Flood::follow(const Adapter& a, Millis at) {
    if (from_ <= 0)
        return;
    // A new upgrade floods afresh from its own line N.
    if (ended_ && a.inFirmwarePhase() && a.firmwareLines() < from_)
        *this = Flood(from_, rate_, ends_);
    if (ended_)
        return;
    if (!started_) {
        if (!a.inFirmwarePhase() || a.firmwareLines() < from_)
            return;
        started_ = true;
        start_ = at;
    }
    if (!a.inFirmwarePhase() || a.vanished()) {
        ended_ = true;
        end_ = at;
    }
}

std::int64_t Flood::due(Millis now) const {
    if (!started_)
        return 0;
    const Millis until = ended_ ? std::min(now, end_) : now;
    return until <= start_ ? 0 : static_cast<std::int64_t>(until - start_) * rate_ / 1000;
}

std::string Flood::take(Millis now, std::size_t most) {
    const std::int64_t due = this->due(now);
    if (due <= sent_)
        return {};
    // Capping `most` keeps its huge default from turning negative in the cast. With 1000 due, 200
    // sent and most 100, sent_ jumps to 900 and 100 bytes go out.
    sent_ = std::max(sent_, due - static_cast<std::int64_t>(std::min<std::size_t>(most, 1u << 30)));
    std::string out(static_cast<std::size_t>(due - sent_), '~');
    // Positions count from the flood's start, so a CR LF split between two takes still comes out
    // whole.
    if (ends_)
        for (std::int64_t i = sent_; i < due; ++i)
            if (i % 64 >= 62)
                out[static_cast<std::size_t>(i - sent_)] = i % 64 == 62 ? '\r' : '\n';
    sent_ = due;
    return out;
}

}  // namespace isdnta::sim
