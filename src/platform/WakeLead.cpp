#include "platform/WakeLead.h"

#include <algorithm>

namespace isdnta {

void WakeLead::woke(Duration late) {
    late_[next_] = late;
    next_ = (next_ + 1) % kSamples;
    full_ = full_ || next_ == 0;
    if (!full_)
        return;
    // The 95th percentile: 3 of the 64 may be later than the lead.
    constexpr std::size_t kAt = kSamples - 1 - kSamples / 20;
    std::array<Duration, kSamples> sorted = late_;
    std::nth_element(sorted.begin(), sorted.begin() + kAt, sorted.end());
    // An early wake-up (a negative delay) ends at kLeast like any small one.
    lead_ = std::clamp(sorted[kAt], kLeast, kMost);
}

}  // namespace isdnta
