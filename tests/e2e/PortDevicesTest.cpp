// Devices behind a port that are no plain serial device: a pseudo-terminal
// that socat provides, as it provides a network terminal server's line, in
// front of isdnta-sim; and the terminal the program runs in, which is no
// port at all. The real program, in real time; the waits are generous
// time-outs for an outcome, no duration is asserted.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "support/ChildProcess.h"
#include "support/Pty.h"
#include "support/ScratchDir.h"
#include "support/Sleeper.h"
#include "support/SocatPty.h"
#include "support/Texts.h"
#include "support/TraceLog.h"
#include "support/WindowRig.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kToolLimit = 20s;
constexpr int kScanLimitMs = 90000;

const std::string kVersion = "ISDN TA socat 3.10";
const std::string kReady = english(msg::Ready);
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
// as ttyV0 in the scratch folder, that passes the bytes on to the emulator
// (SocatPty). An upgrade through such a port is BigFirmwareTest's, beside
// the other kinds of port.
class PortDevicesSocatPort : public PortDevicesTest {
  protected:
    void SetUp() override {
        PortDevicesTest::SetUp();
        if (HasFatalFailure())
            return;
        sim_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{ISDNTA_SIM_BIN, "--link", dir_ + "/sim", "--version",
                                     kVersion},
            ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}});
        const auto simDevice = sim_->readLine(kToolLimit);
        ASSERT_TRUE(simDevice.has_value()) << "isdnta-sim did not start";
        port_ = dir_ + "/ttyV0";
        socat_ = std::make_unique<SocatPty>(port_, *simDevice);
        if (!socat_->installed())
            GTEST_SKIP() << "socat is not installed (Debian package socat)";
        ASSERT_TRUE(socat_->ready()) << "socat made no " << port_;
    }
    void TearDown() override {
        socat_.reset();
        sim_.reset();
        PortDevicesTest::TearDown();
    }

    std::string port_;
    std::unique_ptr<ChildProcess> sim_;
    std::unique_ptr<SocatPty> socat_;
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
