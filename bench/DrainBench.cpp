// CPU time spent waiting for output to drain behind a slow line, as the
// transfer waits before its final pause. isdnta-sim on a pseudo-terminal reads
// no faster than 115200 baud, so of a 256 KiB write all but what the pty
// buffers (some 64 KiB) waits in the driver: some 17 s of waiting in
// Comm::CommWaitSent on the Qt loop. `cpu_ms` is the process's CPU time during
// the wait (main thread, serial thread and Qt's), `main_cpu_ms` the main
// thread's alone, `drain_s` the wait's wall time.
//
//   QT_QPA_PLATFORM=offscreen build/isdnta-bench --benchmark_filter=Drain
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "BenchApp.h"
#include "platform/Comm.h"
#include "qt/QtEventLoop.h"
#include "support/ChildProcess.h"
#include "support/OneDevice.h"

namespace isdnta::qt {
namespace {

using namespace std::chrono_literals;

constexpr Millis kStall = 10000;

double cpuMs(int who) {
    rusage u{};
    ::getrusage(who, &u);
    const auto ms = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_usec) / 1000.0;
    };
    return ms(u.ru_utime) + ms(u.ru_stime);
}

void Drain(benchmark::State& st) {
    if (!haveDisplay()) {
        st.SkipWithError("no display: run it with QT_QPA_PLATFORM=offscreen");
        return;
    }
    ensureApplication();
    const std::string bytes(static_cast<std::size_t>(st.range(0)), 'x');
    double cpu = 0, mainCpu = 0, wall = 0;
    for (auto _ : st) {
        // A silent adapter: nothing comes back to wake anyone.
        isdnta::test::ChildProcess sim({ISDNTA_SIM_BIN, "--silent", "--baud", "115200"}, {},
                                       {true, {}});
        const auto device = sim.readLine(20s);
        QtEventLoop loop;
        isdnta::test::OneDevice ports(device.value_or(""));
        Comm comm(loop, ports);
        if (!device || !comm.CommOpen()) {
            st.SkipWithError("isdnta-sim did not start");
            return;
        }
        for (std::size_t at = 0; at < bytes.size(); at += 4096)
            comm.CommWrite(bytes.data() + at, 4096);
        const double cpu0 = cpuMs(RUSAGE_SELF), main0 = cpuMs(RUSAGE_THREAD);
        const auto start = std::chrono::steady_clock::now();
        const bool drained = comm.CommWaitSent(kStall);
        const auto end = std::chrono::steady_clock::now();
        cpu += cpuMs(RUSAGE_SELF) - cpu0;
        mainCpu += cpuMs(RUSAGE_THREAD) - main0;
        const double s = std::chrono::duration<double>(end - start).count();
        wall += s;
        st.SetIterationTime(s);
        if (!drained) {
            st.SkipWithError("the output stalled");
            return;
        }
    }
    using C = benchmark::Counter;
    st.counters["cpu_ms"] = C(cpu, C::kAvgIterations);
    st.counters["main_cpu_ms"] = C(mainCpu, C::kAvgIterations);
    st.counters["drain_s"] = C(wall, C::kAvgIterations);
}
BENCHMARK(Drain)->Arg(256 * 1024)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace isdnta::qt
