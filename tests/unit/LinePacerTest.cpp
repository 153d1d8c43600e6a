// How fast isdnta-sim may read its pseudo-terminal: the line rate, what an
// idle line banks, and hold-offs.
#include <gtest/gtest.h>

#include "sim/LinePacer.h"

namespace isdnta::sim {
namespace {

constexpr std::size_t kMost = 4096;

// Taking all that is allowed every millisecond for a second carries the
// line rate and what the idle line banked (2 ms and a byte), without drift;
// a slow line, whose byte takes longer than 2 ms, still moves.
TEST(LinePacer, CarriesTheLineRateAndNoMore) {
    const std::pair<long, std::size_t> kRates[] = {
        {300, 30 + 1}, {9600, 960 + 2}, {115200, 11520 + 24}, {4000000, 400000 + 801}};
    for (const auto& [baud, bytes] : kRates) {
        LinePacer p(baud);
        std::size_t taken = 0;
        for (Millis t = 1000; t <= 2000; ++t) {
            const std::size_t n = p.allowance(t, kMost);
            p.take(t, n);
            taken += n;
        }
        EXPECT_EQ(taken, bytes) << baud;
    }
}

TEST(LinePacer, NextByteComesWhenItHasCrossed) {
    LinePacer p(115200);
    EXPECT_EQ(p.allowance(0, kMost), 0u) << "nothing banked at the start";
    EXPECT_EQ(p.nextAt(0), 1);
    EXPECT_EQ(p.allowance(1000, kMost), 24u) << "2 ms and a byte banked";
    EXPECT_EQ(p.allowance(1000, 5), 5u);
    p.take(1000, 24);
    EXPECT_EQ(p.allowance(1000, kMost), 0u);
    EXPECT_EQ(p.nextAt(1000), 1001);
    EXPECT_EQ(p.allowance(1001, kMost), 11u);
}

TEST(LinePacer, PauseStopsTheLineUntilItEnds) {
    for (long baud : {0L, 115200L}) {
        LinePacer p(baud);
        p.take(1000, p.allowance(1000, kMost));
        p.pause(1100);
        EXPECT_EQ(p.allowance(1099, kMost), 0u) << baud;
        EXPECT_EQ(p.nextAt(1050), baud ? 1101 : 1100) << baud;
        // Nothing is banked across the pause.
        EXPECT_EQ(p.allowance(1101, kMost), baud ? 11u : kMost) << baud;
    }
}

}  // namespace
}  // namespace isdnta::sim
