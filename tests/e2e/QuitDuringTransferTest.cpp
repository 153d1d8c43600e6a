// Ending the program, or asking to, while the firmware transfer blocks the
// main thread, against isdnta-sim on a pseudo-terminal in real time.
//
// The real binary: SIGTERM or SIGINT in the middle of the transfer ends it
// within a second, normally, the port closed and nothing sent after. The
// binary runs on Qt's VNC platform, which needs no display and takes the
// click on Upgrade from a small client here. The window built in this
// process (offscreen, as main() builds it): the close box during the
// transfer asks once the step is over, and No lets the upgrade go on.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "qt/App.h"
#include "support/ChildProcess.h"
#include "support/CloseMidRun.h"
#include "support/FreePort.h"
#include "support/ProcessEvents.h"
#include "support/Rig.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Texts.h"
#include "support/TraceLog.h"
#include "support/WhenShown.h"
#include "support/WindowRig.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using qt::test::processEventsUntil;
using qt::test::whenShown;

// Upper bounds for a wait, not expected durations: each wait ends as soon as its condition holds.
// kSimLimit also bounds the attempts to connect to the VNC port.
constexpr int kScanLimitMs = 60000;
constexpr int kRunLimitMs = 120000;
constexpr auto kSimLimit = 20s;
// The size goes to the program's VNC screen and into the click position computed in this process,
// so both must use these constants.
constexpr int kScreenWidth = 800, kScreenHeight = 600;

const std::string kVersion = "ISDN TA quit 1.00";
const std::string kNewVersion = "ISDN TA quit 1.01";
const std::string kReady = english(msg::Ready);

// A run moves on through these three timers, so none enabled is taken as no run going on.
bool idle(TForm1& form) {
    return !form.Timer1.Enabled() && !form.Timer2.Enabled() && !form.Timer3.Enabled();
}

// The line of the transfer the status line shows ("... 123/3002"), or 0.
int transferLine(const std::string& status, int lines) {
    // With lines = 3002 the status must end in "/3002", which keeps other texts with dots from
    // counting. In " ... 123/3002" the offset of 4 skips the blank and the dots; atoi then skips
    // the next blank, reads 123 and stops at the slash. Any other status gives 0, which is below
    // every threshold used here.
    const std::string tail = "/" + std::to_string(lines);
    const auto dots = status.rfind(" ...");
    if (dots == std::string::npos || !status.ends_with(tail))
        return 0;
    return std::atoi(status.c_str() + dots + 4);
}

// A client of Qt's VNC platform, enough to click: the RFB handshake without
// authentication, then pointer events.
class VncPointer {
  public:
    // Tries until the program listens or the time is up. Each try takes a new socket, because
    // POSIX leaves the state of a socket unspecified after a failed connect. Without a connection
    // or a completed handshake fd_ ends as -1, which ok() reports.
    explicit VncPointer(int port) {
        const auto end = Clock::now() + kSimLimit;
        while (Clock::now() < end) {
            fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
                break;
            ::close(fd_);
            fd_ = -1;
            std::this_thread::sleep_for(50ms);
        }
        if (fd_ >= 0 && !handshake()) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~VncPointer() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The width is set at the very end of the handshake, so a positive one means that the session
    // stands.
    bool ok() const { return fd_ >= 0 && width_ > 0; }
    int width() const { return width_; }
    int height() const { return height_; }

    void click(int x, int y) {
        // The button mask in three steps: pointer moved there with nothing pressed, left button
        // down, left button up. Each message is an RFB pointer event, type 5, with x and y as 16
        // bits, high byte first: x = 400 goes out as 1 and 144.
        for (int buttons : {0, 1, 0}) {
            const char m[] = {5,
                              static_cast<char>(buttons),
                              static_cast<char>(x >> 8),
                              static_cast<char>(x),
                              static_cast<char>(y >> 8),
                              static_cast<char>(y)};
            write(std::string(m, sizeof m));
            std::this_thread::sleep_for(50ms);
        }
    }

  private:
    // Follows the server's protocol version by sending it back unchanged. Each message must be
    // read to its last byte, even where its content is not used, or the next read would start in
    // the middle of it.
    bool handshake() {
        const std::string version = read(12);
        if (!version.starts_with("RFB 003."))
            return false;
        write(version);
        // In "RFB 003.008" the minor version starts at offset 8, so this gives 8.
        const int minor = std::atoi(version.c_str() + 8);
        // From 3.7 on the server sends a count and then that many security types, one byte each. A
        // count of 0 means it refuses the connection.
        if (minor >= 7) {
            const std::string n = read(1);
            if (n.empty() || n[0] == 0)
                return false;
            read(static_cast<unsigned char>(n[0]));
            write(std::string(1, '\1'));  // no authentication
            // With no authentication, 3.8 still sends a four-byte result, zero for success, while
            // 3.7 goes straight on. Reading it from a 3.7 server would wait for bytes that do not
            // come.
            if (minor >= 8 && read(4) != std::string(4, '\0'))
                return false;
        } else if (read(4) != std::string("\0\0\0\1", 4)) {
            // Before 3.7 the server alone decides, with a four-byte number; 1 stands for no
            // authentication, and anything else ends the attempt.
            return false;
        }
        write(std::string(1, '\1'));  // shared
        const std::string init = read(24);
        if (init.size() != 24)
            return false;
        // A plain char may be signed: a byte of 0x90 would turn negative and spoil the sums below.
        const auto byte = [&](int i) { return static_cast<unsigned char>(init[i]); };
        // Bytes 20 to 23 hold the length of the desktop name that follows; it is read and dropped.
        read(std::size_t(byte(20)) << 24 | byte(21) << 16 | byte(22) << 8 | byte(23));
        // High byte first: 3 and 32 give 3 * 256 + 32 = 800.
        width_ = byte(0) << 8 | byte(1);
        height_ = byte(2) << 8 | byte(3);
        return true;
    }
    // Collects n bytes over as many reads as it takes. At the end of the stream or on an error it
    // returns the shorter string it has, which callers notice by its size or by comparing it.
    std::string read(std::size_t n) {
        std::string s(n, '\0');
        std::size_t got = 0;
        while (got < n) {
            const auto r = ::read(fd_, s.data() + got, n - got);
            if (r <= 0)
                return s.substr(0, got);
            got += static_cast<std::size_t>(r);
        }
        return s;
    }
    void write(const std::string& s) {
        [[maybe_unused]] const auto n = ::write(fd_, s.data(), s.size());
    }
    int fd_ = -1;
    int width_ = 0, height_ = 0;
};

// Where the Upgrade button's centre is in the window, from the same window
// built here.
QPoint upgradeButtonInWindow() {
    // The program's window lives in another process and cannot be asked for its layout. The rig is
    // declared before the window, so the form outlives the window that shows it.
    Rig rig;
    TForm1& form = rig.start({"AUTOOFF"});
    qt::MainWindow window(form);
    window.showCentered();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint centre = centreOf(window, "UPGRADE");
    window.hide();
    // The margin of a window centred on the screen turns the place in the window into one on the
    // screen, as the VNC pointer needs it: a window 600 wide adds (800 - 600) / 2 = 100 to x.
    return centre +
           QPoint((kScreenWidth - window.width()) / 2, (kScreenHeight - window.height()) / 2);
}

class QuitDuringTransfer : public ScratchDirTest {
  protected:
    QuitDuringTransfer() : ScratchDirTest("quit") {}

    void SetUp() override {
        ScratchDirTest::SetUp();
        // A failed ASSERT in the base class's SetUp returns from that function alone, so it has to
        // be checked here before going on.
        if (HasFatalFailure())
            return;
        link_ = dir_ + "/com1";
        sim_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{ISDNTA_SIM_BIN, "--link", link_, "--image",
                                     dir_ + "/image.bin", "--version", kVersion, "--new-version",
                                     kNewVersion},
            ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}});
        // The emulator's first line of output is the sign that it is up; the tests open its link
        // after that.
        ASSERT_TRUE(sim_->readLine(kSimLimit).has_value()) << "isdnta-sim did not start";
    }
    void TearDown() override {
        sim_.reset();
        ScratchDirTest::TearDown();
    }

    // A firmware file of `records` 16-byte S1 records (and a header and an
    // end record); image_ holds its bytes.
    std::string firmware(std::size_t records) {
        // For 3000 records this is 48000 bytes of image and 3002 lines, the total that the status
        // line then shows.
        const std::vector<std::uint8_t> image = testImage(records * 16);
        image_.assign(image.begin(), image.end());
        const std::string text = srecordFile(image), path = dir_ + "/fw.abs";
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
        lines_ = static_cast<int>(records) + 2;
        return path;
    }

    std::string link_;
    std::unique_ptr<ChildProcess> sim_;
    std::string image_;
    // Set by firmware(), which must run before transferLine() is asked for this total.
    int lines_ = 0;
};

// SIGTERM and SIGINT side by side, each to a program of its own on an
// adapter of its own.
class QuitSignalDuringTransfer : public QuitDuringTransfer {
  protected:
    struct Program {
        int sig;
        std::string name;
        std::unique_ptr<ChildProcess> sim = {};  // the fixture's own for the first
        int vncPort = 0;
        std::unique_ptr<ChildProcess> app = {};
        std::unique_ptr<TraceLog> trace = {};
        std::unique_ptr<VncPointer> pointer = {};
    };

    // Until `done` holds on p's trace; false when p ended or time ran out.
    static bool waitTrace(Program& p, const std::function<bool()>& done) {
        const auto end = Clock::now() + std::chrono::milliseconds(kScanLimitMs);
        while (Clock::now() < end && !p.app->waitExit(0ms)) {
            if (p.trace->read() && done())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    // The program on Qt's VNC platform with `link` as COM1 and `file` given.
    void start(Program& p, const std::string& link, const std::string& file) {
        const std::string home = dir_ + "/" + p.name;
        std::filesystem::create_directories(home);
        p.vncPort = freeTcpPort();
        ChildProcess::EnvChanges env{
            {"QT_QPA_PLATFORM", "vnc:size=" + std::to_string(kScreenWidth) + "x" +
                                    std::to_string(kScreenHeight) +
                                    ":port=" + std::to_string(p.vncPort)},
            {"ISDNTA_TRACE", home + "/trace.jsonl"},
            {"XDG_CONFIG_HOME", home + "/config"},
            {"XDG_STATE_HOME", home + "/state"}};
        for (int n = 1; n <= 8; ++n)
            env.emplace_back("ISDNTA_COM" + std::to_string(n), n == 1 ? link : "");
#if defined(__SANITIZE_ADDRESS__)
        // Qt's VNC platform plugin leaves its screen buffers to the process's
        // end; every other check of the sanitizers stays on for the program.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
#endif
        p.app = std::make_unique<ChildProcess>(std::vector<std::string>{ISDNTA_BIN, "FILE=" + file},
                                               env, ChildProcess::Options{false, home});
        p.trace = std::make_unique<TraceLog>(home + "/trace.jsonl");
    }
};

TEST_F(QuitSignalDuringTransfer, EndsWithinASecondClosesThePortAndSendsNothingMore) {
    const std::string file = firmware(3000);
    const QPoint upgrade = upgradeButtonInWindow();
    std::vector<Program> programs;
    programs.push_back({SIGTERM, "sigterm"});
    programs.push_back({SIGINT, "sigint"});
    const std::string link2 = dir_ + "/com2";
    programs[1].sim = std::make_unique<ChildProcess>(
        std::vector<std::string>{ISDNTA_SIM_BIN, "--link", link2, "--image", dir_ + "/image2.bin",
                                 "--version", kVersion, "--new-version", kNewVersion},
        ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}});
    ASSERT_TRUE(programs[1].sim->readLine(kSimLimit).has_value()) << "isdnta-sim did not start";
    start(programs[0], link_, file);
    start(programs[1], link2, file);

    for (Program& p : programs) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.app->started());
        ASSERT_TRUE(waitTrace(p,
                              [&] {
                                  return p.trace->lastValue("Panel14", "Caption") == kReady &&
                                         p.trace->lastValue("Edit1", "Text") == file;
                              }))
            << "the scan did not end; trace " << dir_ << "/" << p.name << ":\n"
            << p.trace->tail();
        p.pointer = std::make_unique<VncPointer>(p.vncPort);
        ASSERT_TRUE(p.pointer->ok()) << "no VNC session with the program";
        ASSERT_EQ(p.pointer->width(), kScreenWidth);
        ASSERT_EQ(p.pointer->height(), kScreenHeight);
        p.pointer->click(upgrade.x(), upgrade.y());
    }
    for (Program& p : programs) {
        SCOPED_TRACE(p.name);
        // Well into the transfer, with most of it still to go.
        ASSERT_TRUE(waitTrace(p,
                              [&] {
                                  return transferLine(
                                             p.trace->lastValue("Panel14", "Caption").value_or(""),
                                             lines_) >= 300;
                              }))
            << "no transfer; trace " << dir_ << "/" << p.name << ":\n"
            << p.trace->tail();

        const std::size_t before = p.trace->lines().size();
        const auto signalled = Clock::now();
        p.app->signal(p.sig);
        const auto rc = p.app->waitExit(10s);
        const auto took = Clock::now() - signalled;
        ASSERT_TRUE(rc.has_value()) << "still running 10 s after the signal";
        EXPECT_EQ(*rc, 0);
        EXPECT_LT(took, 1s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                            << " ms";

        ASSERT_TRUE(p.trace->read()) << "not JSON: " << p.trace->badLine();
        const auto& lines = p.trace->lines();
        // What was under way until the program heard the signal; not the rest.
        int sentAfter = 0;
        bool closed = false;
        for (std::size_t i = before; i < lines.size(); ++i) {
            const std::string event = TraceLog::text(lines[i], "event");
            if (event == "close")
                closed = true;
            else if (event == "tx") {
                ++sentAfter;
                EXPECT_FALSE(closed) << "sent after the port closed";
            }
        }
        EXPECT_TRUE(closed) << p.trace->tail();
        EXPECT_LT(sentAfter, 50) << "of " << 2 * lines_ << " writes";
    }
}

// In this process: the window's close box through the window system.
class CloseBox : public QuitDuringTransfer {
  protected:
    void startApp(std::vector<std::string> args) {
        app_ = std::make_unique<qt::App>(std::move(args),
                                         windowEnvironment(dir_ + "/trace.jsonl", 1, link_));
        app_->start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&app_->window()));
        ASSERT_TRUE(processEventsUntil(
            [&] { return idle(app_->form()) && app_->form().Panel14.Text() == kReady; },
            kScanLimitMs))
            << "the scan did not end: " << app_->form().Panel14.Text();
    }
    void TearDown() override {
        // The program's window goes first, while the emulator behind its port is still running.
        app_.reset();
        QuitDuringTransfer::TearDown();
    }

    std::unique_ptr<qt::App> app_;
};

TEST_F(CloseBox, OutsideARunClosesAtOnceWithoutAQuestion) {
    startApp({});
    TraceLog trace(dir_ + "/trace.jsonl");
    // Closing the QWindow sends a close event that the window may refuse; true means it was
    // accepted.
    EXPECT_TRUE(app_->window().windowHandle()->close());
    EXPECT_FALSE(app_->window().isVisible());
    EXPECT_TRUE(app_->form().destroyed());
    ASSERT_TRUE(trace.read());
    EXPECT_FALSE(trace.any({"a dialog", [](const QJsonObject& o) { return o.contains("dialog"); }}))
        << trace.tail();
}

// Once the question has had its No, the run goes on to its next step ("N"),
// the window open: a wrongly closed one would have closed at the answer or
// with the handler's return, both behind by then. The run then ends from the
// close box again, with Yes. That No lets the run end with the thanks is
// UpgradeSafety.ClosingDuringARunAsksFirst's, in virtual time.
TEST_F(CloseBox, InTheTransferAsksWhenTheStepEndsAndNoLetsTheUpgradeGoOn) {
    const std::string file = firmware(400);
    startApp({"FILE=" + file});
    TForm1& form = app_->form();
    qt::MainWindow& window = app_->window();
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, centreOf(window, "UPGRADE"));

    // Qt's timers run while the transfer sleeps: this one is the user.
    bool closedInTransfer = false, stayedOpen = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (transferLine(form.Panel14.Text(), lines_) < 100)
            return;
        user.stop();
        closedInTransfer = app_->loop().sleeping();
        window.windowHandle()->close();
        stayedOpen = window.isVisible() && !form.destroyed();
    });
    user.start(5);

    bool question = false;
    std::string statusAsked;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        question = box->icon() == QMessageBox::Question &&
                   box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
        statusAsked = form.Panel14.Text();
        box->button(QMessageBox::No)->click();
    });
    ASSERT_TRUE(processEventsUntil([&] { return !user.isActive(); }, kRunLimitMs))
        << "no transfer: " << form.Panel14.Text();
    EXPECT_TRUE(closedInTransfer);
    EXPECT_TRUE(stayedOpen) << "closed under the transfer's feet";

    TraceLog trace(dir_ + "/trace.jsonl");
    using T = TraceLog;
    ASSERT_TRUE(processEventsUntil(
        [&] {
            return form.destroyed() ||
                   (trace.read() && trace
                                        .inOrder({T::dialog("question", english(msg::QuitQuestion)),
                                                  T::port("COM1", "tx", "N\r")})
                                        .empty());
        },
        kRunLimitMs))
        << "the run did not go on: " << form.Panel14.Text() << "\n"
        << trace.tail();
    EXPECT_TRUE(question) << "no Yes/No question";
    EXPECT_EQ(statusAsked, form.state.Msg[msg::UpgradeSent])
        << "asked before the transfer was over";
    EXPECT_TRUE(window.isVisible());
    ASSERT_FALSE(form.destroyed());
    EXPECT_TRUE(form.upgradeRunning());
    EXPECT_TRUE(readAll(dir_ + "/image.bin") == image_)
        << "the adapter's image differs from the file's; files kept in " << dir_;
    closeMidRun(*app_, "COM1", dir_ + "/trace.jsonl");
}

}  // namespace
}  // namespace isdnta::test
