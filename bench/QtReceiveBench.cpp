// Throughput of received data through the real Qt path: a pseudo-terminal,
// QSerialPort in its worker thread, Comm1 and the form's dialogue handler
// (the log, the matcher), in the program's window. The benchmark writes a
// 1 MiB burst of adapter-like lines to the pty's master from a thread of
// its own and runs the main loop until the handler has seen every byte.
// Argument memo_shown: 0 as without DEBUG (the memo hidden), 1 as with it.
//
//   QT_QPA_PLATFORM=offscreen build/isdnta-bench --benchmark_filter=ReceiveBurst
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "BenchApp.h"
#include "qt/App.h"
#include "support/ProcessEvents.h"

namespace isdnta::qt {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBurst = std::size_t{1} << 20;
constexpr int kLimitMs = 60000;

std::string burst() {
    const std::string line = "ATI3\r\r\nISDN TA V2.23 firmware 4.56 ready <Y/\r\n";
    std::string s;
    s.reserve(kBurst + line.size());
    while (s.size() < kBurst)
        s += line;
    s.resize(kBurst);
    return s;
}

// Writes all of s to a non-blocking fd, waiting while the pty is full;
// gives up once stop is set.
void writeAll(int fd, const std::string& s, const std::atomic<bool>& stop) {
    std::size_t at = 0;
    while (at < s.size() && !stop) {
        const ssize_t n = ::write(fd, s.data() + at, s.size() - at);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 50);
        }
    }
}

struct Pty {
    Pty() {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
            return;
        termios raw{};
        ::tcgetattr(slave, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(slave, TCSANOW, &raw);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        if (const char* name = ::ttyname(slave))
            device = name;
    }
    ~Pty() {
        for (int fd : {master, slave})
            if (fd >= 0)
                ::close(fd);
    }
    int master = -1, slave = -1;
    std::string device;
};

void ReceiveBurst(benchmark::State& st) {
    if (!haveDisplay()) {
        st.SkipWithError(
            "no display: QT_QPA_PLATFORM=offscreen build/isdnta-bench "
            "--benchmark_filter=ReceiveBurst");
        return;
    }
    ensureApplication();
    Pty pty;
    if (pty.device.empty()) {
        st.SkipWithError("no pseudo-terminal");
        return;
    }
    // COM1 is the pty, no trace.
    App app({}, [&](const std::string& name) -> std::optional<std::string> {
        if (name == "ISDNTA_TRACE")
            return std::nullopt;
        if (name.rfind("ISDNTA_COM", 0) == 0)
            return name == "ISDNTA_COM1" ? pty.device : "";
        return processEnvironment(name);
    });
    TForm1& form = app.form();
    app.start();
    form.Timer1.setEnabled(false);  // no scan: the port is the benchmark's
    form.Memo1.setVisible(st.range(0) != 0);
    form.Comm1.setPort(1);
    if (!form.Comm1.CommOpen()) {
        st.SkipWithError("the pty did not open as COM1");
        return;
    }
    std::size_t received = 0;
    std::int64_t deliveries = 0;
    form.Comm1.setOnReceiveData("Comm1ReceiveData", [&](const std::uint8_t* b, std::uint16_t n) {
        received += n;
        ++deliveries;
        form.Comm1ReceiveData(b, n);
    });
    form.WaitString("<Y/N>");  // started on every line, never met

    const std::string data = burst();
    for (auto _ : st) {
        received = 0;
        std::atomic<bool> stop{false};
        const auto start = Clock::now();
        std::thread writer([&] { writeAll(pty.master, data, stop); });
        const bool all =
            test::processEventsUntil([&] { return received >= data.size(); }, kLimitMs);
        const auto end = Clock::now();
        stop = true;
        writer.join();
        if (!all) {
            st.SkipWithError("the burst did not all arrive");
            break;
        }
        st.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * kBurst));
    // How the driver cut the burst: the bytes of an average delivery.
    if (deliveries > 0)
        st.counters["delivery_bytes"] =
            static_cast<double>(st.iterations() * kBurst) / static_cast<double>(deliveries);
    form.Comm1.CommClose();
}
BENCHMARK(ReceiveBurst)
    ->ArgName("memo_shown")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace isdnta::qt
