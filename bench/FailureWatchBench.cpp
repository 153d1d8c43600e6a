// What watching the adapter's words costs a byte: a megabyte of a line that
// chatters, without line ends (the kept line at its longest all the time) and
// in lines of 62, against a megabyte of acknowledgements. Fed in pieces of
// 4,000 bytes, a pseudo-terminal's reads during a 4 ms line at 1 MB/s. The
// three should cost the same a byte: nothing grows with what is kept.
#include <benchmark/benchmark.h>

#include <string>

#include "upgrade/FailureWatch.h"

namespace isdnta {
namespace {

constexpr std::size_t kBytes = 1 << 20;
constexpr std::size_t kPiece = 4000;

std::string repeated(const std::string& unit) {
    std::string s;
    while (s.size() < kBytes)
        s += unit;
    return s;
}

void Watch(benchmark::State& st, const std::string& unit) {
    const std::string bytes = repeated(unit);
    for (auto _ : st) {
        FailureWatch w(0);
        for (std::size_t at = 0; at < bytes.size(); at += kPiece)
            w.feed(std::string_view(bytes).substr(at, kPiece));
        benchmark::DoNotOptimize(w.failed());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * bytes.size()));
}
BENCHMARK_CAPTURE(Watch, flood, std::string(64, '~'))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Watch, flood_lines, std::string(62, '~') + "\r\n")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Watch, acks, std::string("\r\n.\r\n"))->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace isdnta
