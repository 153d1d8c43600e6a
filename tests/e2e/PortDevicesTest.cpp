// Devices behind a port that are no plain serial device: a pseudo-terminal
// that socat provides, as it provides a network terminal server's line, in
// front of isdnta-sim; and the terminal the program runs in, which is no
// port at all. The real program and the window built in this process, in
// real time; the waits are generous time-outs for an outcome, no duration is
// asserted.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <QTest>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "qt/App.h"
#include "support/ChildProcess.h"
#include "support/ProcessEvents.h"
#include "support/Pty.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Sleeper.h"
#include "support/Texts.h"
#include "support/TraceLog.h"
#include "support/WindowRig.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;
using qt::test::processEventsUntil;

constexpr auto kToolLimit = 20s;
constexpr int kScanLimitMs = 90000;
constexpr int kUpgradeLimitMs = 240000;

const std::string kVersion = "ISDN TA socat 3.10";
const std::string kNewVersion = "ISDN TA socat 3.11";
const std::string kReady = english(msg::Ready);
const std::string kThankYou = english(msg::UpgradeDone);
const std::string kDetectError = english(msg::DetectError);

TraceLog::Check anyDialog() {
    return {"a dialog", [](const QJsonObject& o) { return o.contains("dialog"); }};
}

class PortDevicesTest : public ScratchDirTest {
  protected:
    PortDevicesTest() : ScratchDirTest("devices") {}

    // Runs the program with COM1 on `device` (and no other port) until the
    // trace shows `done`, it ends, or time is up; then ends it with SIGTERM,
    // as a user closing the window. Its stderr goes to stderr.txt.
    bool runUntil(const std::string& device, const std::function<bool(const TraceLog&)>& done,
                  const std::string& terminal = {}) {
        const std::string traceFile = dir_ + "/trace.jsonl";
        trace_ = std::make_unique<TraceLog>(traceFile);
        // The shell execs the program: the same pid, so signals reach it.
        ChildProcess app(
            {"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", dir_ + "/stderr.txt", ISDNTA_BIN},
            childEnvironment(traceFile, 1, device), {false, dir_, terminal});
        EXPECT_TRUE(app.started());
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kScanLimitMs);
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < end && !app.waitExit(0ms)) {
            seen = trace_->read() && done(*trace_);
            std::this_thread::sleep_for(50ms);
        }
        app.signal(SIGTERM);
        EXPECT_EQ(app.waitExit(10s), 0) << "SIGTERM ends the program normally";
        trace_->read();
        EXPECT_TRUE(trace_->badLine().empty()) << "not JSON: " << trace_->badLine();
        return seen;
    }

    // What the program said on stderr; not Qt's notes on the platform.
    std::string saidOnStderr() const {
        std::ifstream in(dir_ + "/stderr.txt");
        std::string said;
        for (std::string line; std::getline(in, line);)
            if (line.starts_with("isdnta"))
                said += line + "\n";
        return said;
    }

    bool opened(const std::string& port) const { return trace_->any(TraceLog::port(port, "open")); }

    std::unique_ptr<TraceLog> trace_;
};

// isdnta-sim on its pseudo-terminal, and socat serving another one, linked
// as ttyV0 in the scratch folder, that passes the bytes on to the emulator:
// `socat pty,link=ttyV0,raw,echo=0 FILE:/dev/pts/N,raw,echo=0`. socat
// keeps the slave of its pseudo-terminal open as well as the master.
class PortDevicesSocatPort : public PortDevicesTest {
  protected:
    void SetUp() override {
        PortDevicesTest::SetUp();
        if (HasFatalFailure())
            return;
        const auto socat = onPath("socat");
        if (!socat)
            GTEST_SKIP() << "socat is not installed (Debian package socat)";
        sim_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{ISDNTA_SIM_BIN, "--link", dir_ + "/sim", "--image",
                                     dir_ + "/image.bin", "--version", kVersion, "--new-version",
                                     kNewVersion},
            ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}});
        const auto simDevice = sim_->readLine(kToolLimit);
        ASSERT_TRUE(simDevice.has_value()) << "isdnta-sim did not start";
        port_ = dir_ + "/ttyV0";
        socat_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{*socat, "pty,link=" + port_ + ",raw,echo=0",
                                     "FILE:" + *simDevice + ",raw,echo=0"},
            ChildProcess::EnvChanges{}, ChildProcess::Options{});
        const auto end = std::chrono::steady_clock::now() + kToolLimit;
        while (!std::filesystem::exists(port_) && std::chrono::steady_clock::now() < end &&
               !socat_->waitExit(0ms))
            std::this_thread::sleep_for(10ms);
        ASSERT_TRUE(std::filesystem::exists(port_)) << "socat made no " << port_;
    }
    void TearDown() override {
        socat_.reset();
        sim_.reset();
        PortDevicesTest::TearDown();
    }

    std::string port_;
    std::unique_ptr<ChildProcess> sim_, socat_;
};

// socat provides the port and uses it no more than the emulator does.
TEST_F(PortDevicesSocatPort, TheScanFindsTheAdapterBehindSocat) {
    const bool ended = runUntil(port_, [](const TraceLog& t) {
        return t
            .inOrder(
                {TraceLog::port("COM1", "close"), TraceLog::control("Panel14", "Caption", kReady)})
            .empty();
    });
    ASSERT_TRUE(ended) << "the scan did not end; trace " << dir_ << ":\n" << trace_->tail();
    using T = TraceLog;
    EXPECT_EQ(trace_->inOrder({T::port("COM1", "open"), T::port("COM1", "tx", "ATE1\r"),
                               T::control("Panel7", "Caption", kVersion), T::port("COM1", "close"),
                               T::control("Panel14", "Caption", kReady)}),
              "")
        << trace_->tail();
    EXPECT_FALSE(trace_->any(anyDialog())) << trace_->tail();
    EXPECT_EQ(saidOnStderr(), "");
}

// A firmware upgrade through socat, as a user does it: the file from the
// command line, a click on Upgrade; the adapter holds the file's image.
TEST_F(PortDevicesSocatPort, AnUpgradeThroughSocatArrivesBitExact) {
    const std::vector<std::uint8_t> image = testImage(320);
    const std::string file = dir_ + "/fw.abs", text = srecordFile(image);
    std::ofstream(file, std::ios::binary).write(text.data(), std::streamsize(text.size()));

    qt::App app({"FILE=" + file}, windowEnvironment(dir_ + "/trace.jsonl", 1, port_));
    TForm1& form = app.form();
    qt::MainWindow& window = app.window();
    app.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto idle = [&] {
        return !form.Timer1.Enabled() && !form.Timer2.Enabled() && !form.Timer3.Enabled();
    };
    ASSERT_TRUE(
        processEventsUntil([&] { return idle() && form.Panel14.Text() == kReady; }, kScanLimitMs))
        << "the scan did not end: " << form.Panel14.Text();
    ASSERT_EQ(form.Panel7.Text(), kVersion) << "the scan found no adapter";
    ASSERT_EQ(form.Edit1.Text(), file);

    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(window, "UPGRADE"));
    ASSERT_TRUE(processEventsUntil(idle, kUpgradeLimitMs))
        << "the upgrade did not end: " << form.Panel14.Text();
    EXPECT_EQ(form.Panel14.Text(), kThankYou) << "trace: " << dir_ << "/trace.jsonl";
    EXPECT_EQ(form.Panel9.Text(), kNewVersion);
    EXPECT_FALSE(form.Comm1.isOpen());
    EXPECT_TRUE(readAll(dir_ + "/image.bin") == std::string(image.begin(), image.end()))
        << "the adapter's image differs from the file's; files kept in " << dir_;
}

// Another program with socat's slave open is a holder like any other: the
// port is not opened, and the warning names the program and its pid.
TEST_F(PortDevicesSocatPort, AProgramHoldingTheSlaveIsNamed) {
    Sleeper holder("exec 0<\"$0\" && ", port_);  // sleep 60 <ttyV0
    ASSERT_TRUE(holder.ready());
    const std::string pid = std::to_string(holder.pid);

    const bool shown = runUntil(port_, [](const TraceLog& t) { return t.any(anyDialog()); });
    ASSERT_TRUE(shown) << "no dialog; trace " << dir_ << ":\n" << trace_->tail();
    EXPECT_EQ(trace_->inOrder({TraceLog::dialog(
                  "warning", english(msg::UnopenedHead) + "\r" +
                                 formatEntry(english(msg::UnopenedHeldBy), 1, port_.c_str(),
                                             "sleep", holder.pid))}),
              "")
        << trace_->tail();
    EXPECT_FALSE(opened("COM1")) << trace_->tail();
    EXPECT_EQ(saidOnStderr(), "isdnta: cannot open " + port_ +
                                  ": in use by another program (sleep, pid " + pid + ")\n");
}

// Started from a terminal with ISDNTA_COM1=/dev/tty: the scan's commands
// would be typed into the user's shell. The port is left out with why, and
// nothing reaches the terminal.
TEST_F(PortDevicesTest, TheTerminalTheProgramRunsInIsNoPort) {
    Pty terminal;
    ASSERT_FALSE(terminal.slave().empty());

    const bool shown = runUntil(
        "/dev/tty", [](const TraceLog& t) { return t.any(anyDialog()); }, terminal.slave());
    ASSERT_TRUE(shown) << "no dialog; trace " << dir_ << ":\n" << trace_->tail();
    EXPECT_EQ(trace_->inOrder({TraceLog::dialog("error", kDetectError)}), "") << trace_->tail();
    EXPECT_FALSE(opened("COM1")) << trace_->tail();
    EXPECT_EQ(saidOnStderr(),
              "isdnta: cannot open /dev/tty: the terminal this program runs in, not a serial "
              "port\n");
    std::string shownOnTerminal;
    char buf[256];
    for (ssize_t n; (n = ::read(terminal.master(), buf, sizeof buf)) > 0;)
        shownOnTerminal.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(shownOnTerminal, "");
}

}  // namespace
}  // namespace isdnta::test
