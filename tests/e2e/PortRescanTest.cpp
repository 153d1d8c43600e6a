// An adapter plugged in after the program started, as a user meets it: the
// real window, built in this process (offscreen), whose device list is the
// tty links of a scratch folder, and isdnta-sim on a pseudo-terminal whose
// link appears there after start-up and goes again. The waits are generous
// time-outs for an outcome; no duration is asserted.
#include <gtest/gtest.h>
#include <signal.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "qt/App.h"
#include "support/ChildProcess.h"
#include "support/ProcessEvents.h"
#include "support/ScratchDir.h"
#include "support/WindowRig.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;
using qt::test::processEventsUntil;

constexpr int kScanLimitMs = 90000;
constexpr auto kSimLimit = 20s;

const std::string kVersion = "ISDN TA rescan 1.00";

class PortRescanTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure())
            return;
        devDir_ = dir_ + "/dev";
        std::filesystem::create_directories(devDir_);
    }

    // Only the trace and the settings folder: the ports come from the device
    // list alone.
    qt::EnvLookup environment() const {
        const std::map<std::string, std::string> vars = {{"ISDNTA_TRACE", dir_ + "/trace.jsonl"},
                                                         {"XDG_CONFIG_HOME", dir_ + "/config"},
                                                         {"XDG_STATE_HOME", dir_ + "/state"}};
        return [vars](const std::string& name) -> std::optional<std::string> {
            const auto it = vars.find(name);
            return it == vars.end() ? qt::processEnvironment(name)
                                    : std::optional<std::string>(it->second);
        };
    }

    // The machine's serial devices: the links under dev/ that lead somewhere.
    qt::DeviceList devices() const {
        return [dir = devDir_] {
            std::vector<qt::SerialDevice> out;
            std::error_code ec;
            for (const auto& e : std::filesystem::directory_iterator(dir, ec))
                if (std::filesystem::exists(e.path(), ec))
                    out.push_back({e.path().string(), {}});
            return out;
        };
    }

    // Clicks `control` (none: the scan at start-up) and presses OK in the
    // detect-error box of the scan, if one comes; true once that scan is over.
    bool scanFrom(qt::App& app, const std::string& control, bool& errorBox) {
        errorBox = false;
        QTimer answer;  // the box's exec() runs its own loop, which fires this
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (box && box->isVisible()) {
                    errorBox = true;
                    box->button(QMessageBox::Ok)->click();
                }
            }
        });
        answer.start(10);
        TForm1& form = app.form();
        if (!control.empty())
            QTest::mouseClick(app.window().windowHandle(), Qt::LeftButton, {},
                              centreOf(app.window(), control));
        return processEventsUntil(
            [&] {
                return form.state.StepCounter >= 9 && !form.Timer1.Enabled() &&
                       !form.Timer2.Enabled() && !form.Timer3.Enabled() &&
                       (form.state.AdapterFound == 1 || errorBox);
            },
            kScanLimitMs);
    }

    static std::string hint(const std::map<int, std::string>& devices) {
        std::string out;
        for (int n = 1; n <= qt::kPortCount; ++n) {
            const auto it = devices.find(n);
            out += (n > 1 ? "\nCOM" : "COM") + std::to_string(n) + ": " +
                   (it == devices.end() ? "no device" : it->second);
        }
        return out;
    }

    static std::string toolTip(qt::App& app) {
        return app.window().views().widget("ComPort")->toolTip().toStdString();
    }

    std::string devDir_;
};

TEST_F(PortRescanTest, TheDetectButtonFindsAnAdapterPluggedInAfterStart) {
    qt::App app({}, environment(), devices());
    TForm1& form = app.form();
    bool errorBox = false;
    app.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
    ASSERT_TRUE(scanFrom(app, "", errorBox)) << form.Panel14.Text();
    EXPECT_TRUE(errorBox) << "no device, no adapter";
    EXPECT_EQ(form.ComPort.Hint(), hint({}));

    // Plugged in now.
    const std::string link = devDir_ + "/ttyUSB0";
    auto sim = std::make_unique<ChildProcess>(
        std::vector<std::string>{ISDNTA_SIM_BIN, "--link", link, "--version", kVersion},
        ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}});
    ASSERT_TRUE(sim->readLine(kSimLimit).has_value()) << "isdnta-sim did not start";

    ASSERT_TRUE(scanFrom(app, "SpeedButton1", errorBox)) << form.Panel14.Text();
    EXPECT_FALSE(errorBox);
    EXPECT_EQ(form.state.AdapterFound, 1);
    EXPECT_EQ(form.ComPort.Text(), "COM1");
    EXPECT_EQ(form.Panel7.Text(), kVersion);
    EXPECT_EQ(form.ComPort.Hint(), hint({{1, link}}));
    EXPECT_EQ(toolTip(app), form.ComPort.Hint());

    // Pulled out again.
    sim->signal(SIGTERM);
    ASSERT_TRUE(sim->waitExit(kSimLimit).has_value());
    std::filesystem::remove(link);
    ASSERT_TRUE(scanFrom(app, "Label1", errorBox)) << form.Panel14.Text();
    EXPECT_TRUE(errorBox);
    EXPECT_EQ(form.state.AdapterFound, 0);
    EXPECT_EQ(form.ComPort.Hint(), hint({}));
    EXPECT_EQ(toolTip(app), form.ComPort.Hint());
}

}  // namespace
}  // namespace isdnta::test
