// How far EventLoop::sleep overshoots on the Qt side. An upgrade sleeps 4 ms
// per line, thousands of times, so each microsecond late adds up.
#include <benchmark/benchmark.h>

#include <chrono>

#include "qt/QtEventLoop.h"

namespace isdnta::qt {
namespace {

void Sleep(benchmark::State& st) {
    QtEventLoop loop;  // made on this thread, as the window's loop is
    const Millis ms = st.range(0);
    std::chrono::nanoseconds over{0};
    for (auto _ : st) {
        const auto start = std::chrono::steady_clock::now();
        loop.sleep(ms);
        over += std::chrono::steady_clock::now() - start - std::chrono::milliseconds(ms);
    }
    st.counters["overshoot_us"] =
        benchmark::Counter(std::chrono::duration<double, std::micro>(over).count() /
                           static_cast<double>(st.iterations()));
}
BENCHMARK(Sleep)->Arg(4)->Arg(1)->Iterations(1000)->UseRealTime();

}  // namespace
}  // namespace isdnta::qt
