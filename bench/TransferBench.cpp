// Wall-clock time of the firmware transfer, the upgrade's SEND3 step, in the
// real window against isdnta-sim on a pseudo-terminal (no line-rate limit).
// Send2File sleeps 4 ms before each of the 5,000 lines and 3,000 ms at the
// end, so 23 s is the floor; `ratio` is the time taken over that floor,
// `line_us` what each line costs beyond its sleep (writing it, the gauge,
// the status line and the window's repaint), up to the moment every byte
// has left, and `end_ms` what the final pause costs beyond its 3,000 ms.
// Where a line's time goes: `over_us` is how much longer than 4 ms it takes
// from a line's last byte handed to the port (its CR) to the next line's
// first (the pause, with the status line, the gauge and the repaint inside
// it, and its overshoot); `work_us` and `work_med_us` (mean, median) the time
// from a line's first byte to its CR (handing the line over).
// The adapter is put into its firmware phase first, as the script's ATUPG
// and Y steps do, and answers N afterwards, so each round starts afresh.
// Transfer/quiet, Transfer/flood and Transfer/flood_lines run side by side:
// the last two with the line chattering at 1 MB/s from line 10 to the last
// (isdnta-sim's flood knob), without line ends or in lines of 62; their
// `ratio` against the quiet one's is the pace a flood costs.
//
// The window is shown, so a display is needed:
//   xvfb-run -a build/isdnta-bench --benchmark_filter=Transfer
// (QT_QPA_PLATFORM=offscreen runs it without one, but paints nothing.)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "BenchApp.h"
#include "i18n/Messages.h"
#include "qt/App.h"
#include "support/ChildProcess.h"
#include "support/ProcessEvents.h"
#include "support/SRecords.h"

namespace isdnta::qt {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kLines = 5000;
constexpr std::size_t kPerRecord = 13;  // 4,998 records stay below 64 KiB of 16-bit addresses
constexpr Millis kLinePause = 4;
constexpr Millis kEndPause = 3000;
constexpr int kLimitMs = 30000;

const char* const kNoDisplay =
    "no display: run it under Xvfb, xvfb-run -a build/isdnta-bench --benchmark_filter=Transfer";

double msBetween(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Sends a command through the form's port and waits for the adapter's
// answer, events running.
bool exchange(TForm1& form, const char* command, const char* answer) {
    form.WaitString(answer);
    const std::string c = command;
    form.Comm1.CommWrite(c.data(), static_cast<std::uint16_t>(c.size()));
    return test::processEventsUntil([&] { return form.state.ExpectMet == 1; }, kLimitMs);
}

void Transfer(benchmark::State& st, const char* knobs) {
    if (!haveDisplay()) {
        st.SkipWithError(kNoDisplay);
        return;
    }
    ensureApplication();
    st.SetLabel(QApplication::platformName().toStdString());

    QTemporaryDir dir(QDir::temp().filePath(QStringLiteral("isdnta-bench-XXXXXX")));
    const std::string file = dir.filePath(QStringLiteral("fw.abs")).toStdString();
    const std::string link = dir.filePath(QStringLiteral("com3")).toStdString();
    const std::string records =
        isdnta::test::srecordFile(isdnta::test::testImage((kLines - 2) * kPerRecord), kPerRecord);
    QFile out(QString::fromStdString(file));
    if (!dir.isValid() || !out.open(QIODevice::WriteOnly) ||
        out.write(records.data(), qint64(records.size())) != qint64(records.size())) {
        st.SkipWithError("cannot write the firmware file");
        return;
    }
    out.close();
    std::vector<std::string> simArgs{ISDNTA_SIM_BIN, "--link", link};
    if (*knobs) {
        simArgs.emplace_back("--knobs");
        simArgs.emplace_back(knobs);
    }
    isdnta::test::ChildProcess sim(simArgs, {}, {true, {}});
    if (!sim.readLine(20s)) {
        st.SkipWithError("isdnta-sim did not start");
        return;
    }

    // When every line had left: the status line turns to the end message.
    // It outlives the form, which tells it to the end.
    Clock::time_point allSent;
    struct EndOfLines : ProgressListener {
        const std::string* sent = nullptr;
        Clock::time_point* at = nullptr;
        void status(const progress::Status& s) override {
            if (sent && s.text == *sent)
                *at = Clock::now();
        }
    } endOfLines;
    endOfLines.at = &allSent;

    // COM3 only, no trace.
    App app({}, [&](const std::string& name) -> std::optional<std::string> {
        if (name == "ISDNTA_TRACE")
            return std::nullopt;
        if (name.rfind("ISDNTA_COM", 0) == 0)
            return name == "ISDNTA_COM3" ? link : "";
        return processEnvironment(name);
    });
    TForm1& form = app.form();
    app.start();
    const bool ready = test::processEventsUntil(
        [&] {
            return app.window().windowHandle() && app.window().windowHandle()->isExposed() &&
                   form.statusLine() == form.state.Msg[msg::Ready];
        },
        kLimitMs);
    form.Comm1.setPort(3);
    if (!ready || !form.Comm1.CommOpen()) {
        st.SkipWithError("the scan did not find the adapter on COM3");
        return;
    }

    // Per line: its first byte and its CR handed to the port, only while
    // the file is sent (not the exchanges around it).
    std::vector<Clock::time_point> sentAt, crAt;
    bool sending = false;
    endOfLines.sent = &form.state.Msg[msg::UpgradeSent];
    form.addProgressListener(endOfLines);
    form.Comm1.addObserver([&](PortEvent e, int, std::string_view bytes) {
        if (e != PortEvent::Tx || !sending)
            return;
        const auto t = Clock::now();
        if (bytes == "\r")
            crAt.push_back(t);
        else if (sentAt.size() == crAt.size())
            sentAt.push_back(t);
    });

    double lineUs = 0, endMs = 0, ratio = 0, overUs = 0, workUs = 0, workMedUs = 0;
    for (auto _ : st) {
        sentAt.clear();
        crAt.clear();
        sentAt.reserve(kLines);
        crAt.reserve(kLines);
        if (!exchange(form, "ATUPG\r", "(Y/N)?") || !exchange(form, "Y\r", "Send firmware now")) {
            st.SkipWithError("the adapter did not take ATUPG and Y");
            return;
        }
        sending = true;
        const auto start = Clock::now();
        const auto result = form.Send2File(file, 1);
        const auto end = Clock::now();
        sending = false;
        st.SetIterationTime(std::chrono::duration<double>(end - start).count());
        if (result != TForm1::Transfer::Sent) {
            st.SkipWithError("the transfer did not go through");
            return;
        }
        if (sentAt.size() != std::size_t{kLines} || crAt.size() != std::size_t{kLines}) {
            st.SkipWithError("not every line was seen handed to the port");
            return;
        }
        lineUs += (msBetween(start, allSent) - kLines * kLinePause) * 1000.0 / kLines;
        endMs += msBetween(allSent, end) - kEndPause;
        ratio += msBetween(start, end) / (kLines * kLinePause + kEndPause);
        std::vector<double> work;
        double pause = 0;
        for (std::size_t k = 0; k < sentAt.size(); ++k) {
            work.push_back(msBetween(sentAt[k], crAt[k]) * 1000.0);
            if (k > 0)
                pause += msBetween(crAt[k - 1], sentAt[k]);
        }
        overUs += (pause / (kLines - 1) - kLinePause) * 1000.0;
        workUs += std::accumulate(work.begin(), work.end(), 0.0) / static_cast<double>(work.size());
        std::nth_element(work.begin(), work.begin() + std::ptrdiff_t(work.size() / 2), work.end());
        workMedUs += work[work.size() / 2];
        if (!exchange(form, "N\r", "OK")) {
            st.SkipWithError("the adapter did not finish the upgrade");
            return;
        }
    }
    using C = benchmark::Counter;
    st.counters["ratio"] = C(ratio, C::kAvgIterations);
    st.counters["line_us"] = C(lineUs, C::kAvgIterations);
    st.counters["end_ms"] = C(endMs, C::kAvgIterations);
    st.counters["over_us"] = C(overUs, C::kAvgIterations);
    st.counters["work_us"] = C(workUs, C::kAvgIterations);
    st.counters["work_med_us"] = C(workMedUs, C::kAvgIterations);
}
BENCHMARK_CAPTURE(Transfer, quiet, "")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Transfer, flood, "flood=10")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_CAPTURE(Transfer, flood_lines, "flood=10,floodends")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
}  // namespace isdnta::qt
