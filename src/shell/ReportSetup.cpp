#include "shell/ReportSetup.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/WriteAll.h"
#include "shell/StandardOutput.h"
#include "shell/Supervisor.h"

namespace isdnta::shell {

namespace {

std::string wallClock() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char buf[16];
    std::strftime(buf, sizeof buf, "%H:%M:%S", &tm);
    return buf;
}

long long steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::optional<std::size_t> terminalWidth(int fd) {
    winsize ws{};
    if (!::isatty(fd) || ::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0)
        return std::nullopt;
    return ws.ws_col;
}

void toStderr(const std::string& s) {
    writeAll(STDERR_FILENO, s);
}

}  // namespace

std::unique_ptr<Report> makeReport(const Options& o) {
    Report::Style style = Report::Style::Plain;
    if (o.json)
        style = Report::Style::Json;
    else if (::isatty(STDERR_FILENO))
        style = Report::Style::Live;
    auto report = std::make_unique<Report>(
        style,
        [json = o.json](const std::string& s) {
            if (json)
                writeOut(s);
            else
                toStderr(s);
        },
        wallClock);
    report->setNoteWriter(toStderr);
    report->setMonotonic(steadyMs);
    if (style == Report::Style::Live)
        report->setWidthSource([] { return terminalWidth(STDERR_FILENO); });
    return report;
}

std::unique_ptr<Report> makeScanReport(bool json) {
    const bool live = !json && ::isatty(STDERR_FILENO);
    auto scanned = std::make_unique<Report>(
        live ? Report::Style::Live : Report::Style::Json,
        [live](const std::string& s) {
            if (live)
                toStderr(s);
        },
        wallClock);
    scanned->setNoteWriter(toStderr);
    scanned->setMonotonic(steadyMs);
    scanned->setWidthSource([] { return terminalWidth(STDERR_FILENO); });
    return scanned;
}

std::size_t tableWidth() {
    if (const auto cols = terminalWidth(STDOUT_FILENO))
        return *cols;
    const char* columns = std::getenv("COLUMNS");
    const long n = columns ? std::strtol(columns, nullptr, 10) : 0;
    return n > 0 && n < 10000 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace isdnta::shell
