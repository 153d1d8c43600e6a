// WakeLead: how long before a deadline a timed sleep should end, so that the
// thread is awake when the deadline comes.
//
// How it works: the system wakes a sleeping thread some time after the moment
// asked for: a few microseconds on an idle machine, 50 to 300 on a virtual or
// busy one. The last kSamples of these delays are kept, and the lead is their
// 95th percentile, within [kLeast, kMost]. The sleeper spends the lead awake,
// so a lead longer than needed costs processor time and a shorter one makes
// the pause end late; a rare stall (a preempted thread) does not raise it.
// Until kSamples delays have been seen the lead is kFirst.
//
// Interface: lead()         how early to ask to be woken
//            woke(late)     a timed sleep ended `late` after the moment asked
#pragma once

#include <array>
#include <chrono>
#include <cstddef>

namespace isdnta {

class WakeLead {
  public:
    using Duration = std::chrono::nanoseconds;
    static constexpr std::size_t kSamples = 64;
    static constexpr Duration kFirst = std::chrono::microseconds(200);
    static constexpr Duration kLeast = std::chrono::microseconds(20);
    static constexpr Duration kMost = std::chrono::microseconds(1000);

    Duration lead() const { return lead_; }
    void woke(Duration late);

  private:
    std::array<Duration, kSamples> late_{};
    std::size_t next_ = 0;
    bool full_ = false;
    Duration lead_ = kFirst;
};

}  // namespace isdnta
