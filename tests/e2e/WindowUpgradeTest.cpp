// A whole firmware upgrade as a user does it: the real window, built in this
// process (offscreen), the real file dialog, and isdnta-sim on a
// pseudo-terminal, or behind a ser2net on 127.0.0.1 named in the settings
// file, all in real time (about 70 s for a whole run). The waits are generous
// time-outs for an outcome; no duration is asserted.
#include <gtest/gtest.h>
#include <unistd.h>

#include <signal.h>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "qt/App.h"
#include "support/ChildProcess.h"
#include "support/CloseMidRun.h"
#include "support/ProcessEvents.h"
#include "support/ScratchDir.h"
#include "support/Ser2net.h"
#include "support/Texts.h"
#include "support/TraceLog.h"
#include "support/WhenShown.h"
#include "support/WindowRig.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;
using qt::test::processEventsUntil;
using qt::test::whenShown;

constexpr int kScanLimitMs = 90000;
constexpr int kUpgradeLimitMs = 240000;
constexpr auto kToolLimit = 30s;

const std::string kReady = english(msg::Ready);
const std::string kThankYou = english(msg::UpgradeDone);
const std::string kNewVersion = "ISDN TA e2e 9.99";

class WindowUpgradeTest : public ScratchDirTest {
  protected:
    // 64 KiB of random bytes, kept in image_, as an S-record file with the
    // CR LF line ends of the DOS tools that firmware files come from, and a
    // termination record (srec_cat writes one only for a start address).
    std::string firmwareFile(const std::string& srecCat) {
        std::random_device seed;
        std::mt19937 bits(seed());
        image_.resize(64 * 1024);
        for (char& b : image_)
            b = static_cast<char>(bits());
        const std::string bin = dir_ + "/img.bin", abs = dir_ + "/fw.abs";
        std::ofstream(bin, std::ios::binary).write(image_.data(), std::streamsize(image_.size()));
        ChildProcess tool({srecCat, bin, "-binary", "-o", abs, "-motorola", "-CRLF",
                           "-Execution_Start_Address", "0"},
                          {}, {});
        EXPECT_EQ(tool.waitExit(kToolLimit), 0) << "srec_cat failed";
        return abs;
    }

    // The window shown, and its start-up scan ended with the adapter ready.
    void startAndScan(qt::App& app) {
        app.start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
        ASSERT_TRUE(
            processEventsUntil([&] { return app.form().Panel14.Text() == kReady; }, kScanLimitMs))
            << "the scan did not end: " << app.form().Panel14.Text();
    }

    // The file field's double click opens the file dialog; the user types
    // the path over the name box's pattern and presses Enter.
    void pickFile(qt::App& app, const std::string& file) {
        qt::MainWindow& window = app.window();
        bool asked = false;
        whenShown<QFileDialog>([&](QFileDialog* d) {
            asked = true;
            auto* nameBox = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(nameBox, nullptr);
            // On a desktop the new dialog is the active window, and what the
            // user types goes to its name box; offscreen it must be asked
            // for. Without the focus the dialog writes the file list's
            // selection over the typed path.
            d->activateWindow();
            ASSERT_TRUE(processEventsUntil([&] { return nameBox->hasFocus(); }, 5000));
            nameBox->selectAll();
            QTest::keyClicks(nameBox, QString::fromStdString(file));
            QTest::keyClick(nameBox, Qt::Key_Return);
        });
        QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(window, "Edit1"));
        ASSERT_TRUE(asked) << "no file dialog";
        auto* edit = qobject_cast<QLineEdit*>(window.views().widget("Edit1"));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toStdString(), file);
        ASSERT_EQ(app.form().Edit1.Text(), file);
    }

    using Clock = std::chrono::steady_clock;
    // Each text drawn under the gauge, with when.
    using Drawn = std::vector<std::pair<Clock::time_point, std::string>>;

    // Upgrade clicked, and the run followed to its end, which must be the
    // thanks, with the time left counted down under the gauge as drawn;
    // with `drawn`, every count drawn, and when the thanks came in `thanked`.
    void upgradeToTheEnd(qt::App& app, const std::string& traceFile, Drawn* drawn = nullptr,
                         Clock::time_point* thanked = nullptr) {
        TForm1& form = app.form();
        qt::MainWindow& window = app.window();
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(window, "UPGRADE"));
        // What the label under the gauge shows during the erase and in the
        // long wait after the transfer, as drawn.
        auto* timeLeft = qobject_cast<QLabel*>(window.views().widget("TimeLeft"));
        ASSERT_NE(timeLeft, nullptr);
        std::map<std::string, std::vector<std::string>> counts;
        const auto seen = [&](const std::string& status) {
            if (form.Panel14.Text() != status || !timeLeft->isVisible())
                return;
            auto& texts = counts[status];
            const std::string text = timeLeft->text().toStdString();
            if (texts.empty() || texts.back() != text)
                texts.push_back(text);
        };
        // A run is over, ended or stopped, when none of its timers runs.
        ASSERT_TRUE(processEventsUntil(
            [&] {
                seen(english(msg::Erasing));
                seen(english(msg::UpgradeSent));
                const std::string text = timeLeft->text().toStdString();
                if (drawn && timeLeft->isVisible() &&
                    (drawn->empty() || drawn->back().second != text))
                    drawn->emplace_back(Clock::now(), text);
                if (thanked && *thanked == Clock::time_point{} && form.Panel14.Text() == kThankYou)
                    *thanked = Clock::now();
                return !form.Timer1.Enabled() && !form.Timer2.Enabled() && !form.Timer3.Enabled();
            },
            kUpgradeLimitMs))
            << "the upgrade did not end: " << form.Panel14.Text();
        ASSERT_EQ(form.Panel14.Text(), kThankYou) << "trace: " << traceFile;
        // Counting down a second a second: 12 s of erase, and the 40 s and
        // more after the transfer, each second's text drawn.
        for (const auto& [status, least] :
             {std::pair{english(msg::Erasing), 10}, std::pair{english(msg::UpgradeSent), 35}}) {
            const auto& texts = counts[status];
            EXPECT_GE(static_cast<int>(texts.size()), least) << status;
            for (std::size_t k = 1; k < texts.size(); ++k) {
                EXPECT_LT(texts[k], texts[k - 1]) << status;  // "Time left: 0:4x" down
            }
            if (!texts.empty()) {
                EXPECT_TRUE(texts.front().starts_with("Time left: ")) << texts.front();
            }
        }
        EXPECT_FALSE(timeLeft->isVisible());
        EXPECT_FALSE(form.Comm1.isOpen());
    }

    // What the emulator wrote to the adapter's memory, against the file's.
    void expectImage(const std::string& received) {
        const std::string got = readAll(received);
        EXPECT_TRUE(got == image_) << "the adapter's image (" << got.size()
                                   << " bytes) differs from img.bin; files kept in " << dir_;
    }

    // An emulated adapter on a pseudo-terminal at `link`, writing what it is
    // sent to `received`; null when it did not start (the test has failed).
    std::unique_ptr<ChildProcess> startSim(const std::string& link, const std::string& received,
                                           const std::vector<std::string>& knobs = {}) {
        std::vector<std::string> argv{ISDNTA_SIM_BIN, "--link",        link,       "--image",
                                      received,       "--new-version", kNewVersion};
        argv.insert(argv.end(), knobs.begin(), knobs.end());
        auto sim = std::make_unique<ChildProcess>(argv, ChildProcess::EnvChanges{},
                                                  ChildProcess::Options{true, {}});
        if (!sim->readLine(kToolLimit).has_value()) {
            ADD_FAILURE() << "isdnta-sim did not start on " << link;
            return nullptr;
        }
        return sim;
    }

    // The count under the gauge, drawn through a whole run, against the time
    // the run still took then: within 5 s or 10 %, never up by more than
    // 3 s, never 0:00 before the thanks.
    static void expectNearTheTruth(const Drawn& drawn, Clock::time_point end) {
        ASSERT_GT(drawn.size(), 40u);
        int before = -1;
        for (const auto& [at, text] : drawn) {
            // "Time left: 1:05\n..."
            const auto colon = text.find(':', text.find(": ") + 2);
            const auto from = text.find(": ") + 2;
            const int shown = std::stoi(text.substr(from, colon - from)) * 60 +
                              std::stoi(text.substr(colon + 1, 2));
            const double truth = std::chrono::duration<double>(end - at).count();
            EXPECT_LE(std::abs(shown - truth), std::max(5.0, truth / 10))
                << shown << " s shown with " << truth << " s left";
            EXPECT_TRUE(shown > 0 || truth < 1) << "0:00 with " << truth << " s left";
            if (before >= 0) {
                EXPECT_LE(shown - before, 3) << "up from " << before << " s to " << shown;
            }
            before = shown;
        }
    }

    std::string image_;
};

// The adapter answers its last record 3.1 s late and cuts every reply into
// single bytes: the count stays near the truth all the same (each on its
// own in virtual time, UpgradeRunTest's ClockTruth, and for the shell's
// live line ShellClockTest), and its steps end at their looks as on whole
// replies, 900 ms after their commands, not at their 12 s.
TEST_F(WindowUpgradeTest, UserPicksTheFileAndUpgradesTheAdapter) {
    const auto srecCat = onPath("srec_cat");
    if (!srecCat)
        GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
    const std::string file = firmwareFile(*srecCat);
    ASSERT_FALSE(HasFailure());

    const std::string link = dir_ + "/com3", received = dir_ + "/out.bin";
    const auto sim = startSim(link, received, {"--program", "3100", "--chunk", "1"});
    ASSERT_NE(sim, nullptr);

    TraceLog trace(dir_ + "/trace.jsonl");
    Drawn drawn;
    Clock::time_point thanked{};
    {
        // COM3 is the pseudo-terminal and no other port exists.
        qt::App app({}, windowEnvironment(dir_ + "/trace.jsonl", 3, link));
        ASSERT_NO_FATAL_FAILURE(startAndScan(app));
        ASSERT_NO_FATAL_FAILURE(pickFile(app, file));
        ASSERT_NO_FATAL_FAILURE(upgradeToTheEnd(app, dir_ + "/trace.jsonl", &drawn, &thanked));
    }
    expectImage(received);
    expectNearTheTruth(drawn, thanked);

    ASSERT_TRUE(trace.read()) << "not JSON: " << trace.badLine();
    EXPECT_EQ(trace.lastValue("Panel14", "Caption"), kThankYou) << trace.tail();
    EXPECT_EQ(trace.lastValue("Panel9", "Caption"), kNewVersion) << trace.tail();
    using T = TraceLog;
    EXPECT_EQ(trace.inOrder({T::port("COM3", "tx", "ATUPG\r"), T::port("COM3", "tx", "Y\r"),
                             T::port("COM3", "tx", "ATZ\r"), T::port("COM3", "close")}),
              "")
        << trace.tail();
    EXPECT_FALSE(trace.any({"a dialog", [](const QJsonObject& o) { return o.contains("dialog"); }}))
        << trace.tail();
    std::map<std::string, double> sent;
    for (const QJsonObject& o : trace.lines())
        if (TraceLog::text(o, "event") == "tx")
            sent[TraceLog::bytes(o, "bytes")] = o.value("t").toDouble();
    for (const auto& [command, next] : {std::pair{"ATUPG\r", "Y\r"}, std::pair{"ATI0\r", "ATH3\r"},
                                        std::pair{"ATH3\r", "ATZ\r"}}) {
        ASSERT_TRUE(sent.count(command) && sent.count(next)) << command << trace.tail();
        EXPECT_LT(sent[next] - sent[command], 2000) << command << " ran to its time-out";
    }
    // The port stays closed once the run is over.
    const auto& lines = trace.lines();
    const auto last = std::find_if(lines.rbegin(), lines.rend(), [](const QJsonObject& o) {
        const std::string e = T::text(o, "event");
        return e == "open" || e == "close";
    });
    ASSERT_NE(last, lines.rend());
    EXPECT_EQ(T::text(*last, "event"), "close");
}

// An adapter behind a terminal server, named by its URL in the user's
// settings file and nowhere else, on each kind of network port: the
// start-up scan finds it there, the port list's hint names the URL, and the
// file is picked; on rfc2217:// the upgrade goes through the server until
// the image is in and the window says the file is out, then the window is
// closed. (The run's end through the server is the shell's, on the same
// driver: BigFirmwareTest's; through tcp:// the upgrade is
// ShellTest.UpgradesEveryAdapterInParallel's (COM4, COM6, COM8); the
// window's own end is UserPicksTheFileAndUpgradesTheAdapter's.)
TEST_F(WindowUpgradeTest, AnAdapterNamedByUrlInTheSettingsFileIsFoundAndUpgraded) {
    const auto srecCat = onPath("srec_cat");
    if (!srecCat)
        GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
    const std::string file = firmwareFile(*srecCat);
    ASSERT_FALSE(HasFailure());

    // An adapter each, since the server holds a device a while after a
    // connection ends.
    std::vector<std::unique_ptr<ChildProcess>> sims;
    for (const char* name : {"rfc2217", "tcp"}) {
        const std::string link = dir_ + "/" + name;
        sims.push_back(startSim(link, link + ".bin"));
        ASSERT_NE(sims.back(), nullptr);
    }
    Ser2net server(
        dir_, {{Ser2net::Kind::Rfc2217, dir_ + "/rfc2217"}, {Ser2net::Kind::Tcp, dir_ + "/tcp"}});
    if (!server.installed())
        GTEST_SKIP() << "ser2net is not installed";

    for (const std::string name : {"rfc2217", "tcp"}) {
        const std::string url = server.urls()[name == "rfc2217" ? 0 : 1];
        SCOPED_TRACE(url);
        // Where the environment below looks for it, and the only place COM3
        // is set; the other ports are empty.
        std::filesystem::create_directories(dir_ + "/config/isdnta");
        std::ofstream(dir_ + "/config/isdnta/isdnta.conf") << "[ports]\nCOM3=" << url << "\n";
        const std::string trace = dir_ + "/" + name + ".jsonl";
        {
            qt::App app({}, windowEnvironment(trace, 3, std::nullopt));
            ASSERT_NO_FATAL_FAILURE(startAndScan(app));
            EXPECT_EQ(app.form().ComPort.Text(), "COM3");
            std::string ports;
            for (int n = 1; n <= qt::kPortCount; ++n)
                ports += (n > 1 ? "\nCOM" : "COM") + std::to_string(n) + ": " +
                         (n == 3 ? url : "no device");
            EXPECT_EQ(app.window().views().widget("ComPort")->toolTip().toStdString(), ports);
            ASSERT_NO_FATAL_FAILURE(pickFile(app, file));
            if (name != "rfc2217")
                continue;
            QTest::mouseClick(app.window().windowHandle(), Qt::LeftButton, {},
                              centreOf(app.window(), "UPGRADE"));
            const std::string received = dir_ + "/" + name + ".bin";
            EXPECT_TRUE(processEventsUntil(
                [&] {
                    return app.form().Panel14.Text() == english(msg::UpgradeSent) &&
                           readAll(received) == image_;
                },
                kUpgradeLimitMs))
                << app.form().Panel14.Text() << "; trace: " << trace;
            expectImage(received);
            ASSERT_NO_FATAL_FAILURE(closeMidRun(app, "COM3", trace));
        }
    }
}

// The way back after an upgrade interrupted during the erase (the program
// ended there): the next start's scan names the port and says the adapter
// still waits for its firmware; switched off and on (SIGUSR1 to the
// emulator) and detected again, it is in its upgrade driver, and Upgrade
// brings it back. The file is srec_cat's own, with LF line ends. Once the
// image is in, the window is closed: that the run then ends with the thanks
// and the new version is InterruptedUpgrade's, in virtual time.
TEST_F(WindowUpgradeTest, AnInterruptedUpgradeComesBackAsTheWindowSays) {
    const auto srecCat = onPath("srec_cat");
    if (!srecCat)
        GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
    std::mt19937 bits(25);
    image_.resize(4 * 1024);
    for (char& b : image_)
        b = static_cast<char>(bits());
    const std::string bin = dir_ + "/img.bin", file = dir_ + "/fw.s19";
    std::ofstream(bin, std::ios::binary).write(image_.data(), std::streamsize(image_.size()));
    ChildProcess tool(
        {*srecCat, bin, "-binary", "-o", file, "-motorola", "-Execution_Start_Address", "0"}, {},
        {});
    ASSERT_EQ(tool.waitExit(kToolLimit), 0) << "srec_cat failed";
    ASSERT_EQ(readAll(file).find('\r'), std::string::npos) << "srec_cat wrote CRs";

    const std::string link = dir_ + "/com3", received = dir_ + "/out.bin";
    ChildProcess sim({ISDNTA_SIM_BIN, "--link", link, "--image", received, "--new-version",
                      kNewVersion, "--log", dir_ + "/sim.log"},
                     {}, {true, {}});
    ASSERT_TRUE(sim.readLine(kToolLimit).has_value()) << "isdnta-sim did not start";
    const auto idle = [](TForm1& f) {
        return !f.Timer1.Enabled() && !f.Timer2.Enabled() && !f.Timer3.Enabled();
    };
    const auto click = [](qt::MainWindow& w, const char* control) {
        QTest::mouseClick(w.windowHandle(), Qt::LeftButton, {}, centreOf(w, control));
    };
    const auto upgradeWith = [&](qt::MainWindow& w, TForm1& f) {
        auto* edit = qobject_cast<QLineEdit*>(w.views().widget("Edit1"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, QString::fromStdString(file));
        ASSERT_EQ(f.Edit1.Text(), file);
        click(w, "UPGRADE");
    };
    // The box the scan ends with: its text, closed as a user closes it.
    std::string said;
    const auto expectBox = [&] {
        said.clear();
        whenShown<QMessageBox>([&](QMessageBox* box) {
            said = box->text().toStdString();
            box->accept();
        });
    };

    {
        qt::App app({}, windowEnvironment(dir_ + "/trace1.jsonl", 3, link));
        TForm1& form = app.form();
        app.start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app.window()));
        ASSERT_TRUE(processEventsUntil([&] { return idle(form) && form.Panel14.Text() == kReady; },
                                       kScanLimitMs));
        upgradeWith(app.window(), form);
        // Ended during the erase: "Y" has reached the adapter.
        ASSERT_TRUE(processEventsUntil(
            [&] { return readAll(dir_ + "/sim.log").find("\nY\n") != std::string::npos; },
            kScanLimitMs));
    }

    qt::App app({}, windowEnvironment(dir_ + "/trace2.jsonl", 3, link));
    TForm1& form = app.form();
    qt::MainWindow& window = app.window();
    expectBox();
    app.start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(processEventsUntil([&] { return idle(form) && !said.empty(); }, kScanLimitMs))
        << form.Panel14.Text();
    EXPECT_EQ(said, formatEntry(english(msg::DriverWaiting), 3));
    EXPECT_EQ(form.ComPort.Text(), "COM3");

    // As it says: off and on, then COM PORT.
    sim.signal(SIGUSR1);
    expectBox();
    click(window, "Label1");
    ASSERT_TRUE(processEventsUntil([&] { return idle(form) && !said.empty(); }, kScanLimitMs))
        << form.Panel14.Text();
    EXPECT_EQ(said, formatEntry(english(msg::DriverRestarted), 3));

    // As it says again: the file, then Upgrade; no question about the file.
    upgradeWith(window, form);
    EXPECT_TRUE(processEventsUntil([&] { return readAll(received) == image_; }, kUpgradeLimitMs))
        << form.Panel14.Text() << "; trace: " << dir_ << "/trace2.jsonl";
    EXPECT_TRUE(form.upgradeRunning()) << form.Panel14.Text();
    expectImage(received);
}

}  // namespace
}  // namespace isdnta::test
