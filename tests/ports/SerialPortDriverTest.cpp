// SerialPortDriver against isdnta-sim on a pseudo-terminal: a real device
// path, real threads, real time (bounded waits only, no durations asserted).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Comm.h"
#include "platform/DeviceCheck.h"
#include "platform/Say.h"
#include "ports/SerialPortDriver.h"
#include "qt/QtEventLoop.h"
#include "support/CapturedStderr.h"
#include "support/ChildProcess.h"
#include "support/LockFiles.h"
#include "support/OneDevice.h"
#include "support/PortSinks.h"
#include "support/Pty.h"
#include "support/ScratchDir.h"
#include "support/Sleeper.h"

namespace isdnta::qt {
namespace {

using namespace std::chrono_literals;
using test::CapturedStderr;
using test::ChildProcess;
using test::HangUps;
using test::Received;
using Kind = OpenFailure::Kind;

constexpr auto kWait = 20s;

class SerialPortDriverTest : public test::ScratchDirTest {
  protected:
    SerialPortDriverTest() : ScratchDirTest("ports") {}

    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure())
            return;
        link_ = dir_ + "/ttySIM";
        log_ = dir_ + "/commands.log";
        sim_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{ISDNTA_SIM_BIN, "--delay", "5", "--link", link_, "--log",
                                     log_},
            ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}});
        ASSERT_TRUE(sim_->started());
        auto line = sim_->readLine(kWait);
        ASSERT_TRUE(line.has_value()) << "isdnta-sim did not start";
        device_ = *line;
    }
    void TearDown() override {
        sim_.reset();
        ScratchDirTest::TearDown();
    }

    std::vector<std::string> loggedCommands(std::size_t atLeast) {
        std::vector<std::string> lines;
        const auto end = std::chrono::steady_clock::now() + kWait;
        do {
            lines.clear();
            std::ifstream in(log_);
            for (std::string l; std::getline(in, l);)
                lines.push_back(l);
            if (lines.size() >= atLeast)
                break;
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < end);
        return lines;
    }

    // The device does not open, said to be in use by "sleep" with that pid.
    void expectHeldBySleep(const std::string& path, int pid) {
        OpenFailure why;
        CapturedStderr err;
        EXPECT_EQ(SerialPortDriver::open(
                      path, [](std::string) {}, &why),
                  nullptr);
        EXPECT_EQ(err.text(), "isdnta: cannot open " + path +
                                  ": in use by another program (sleep, pid " + std::to_string(pid) +
                                  ")\n");
        EXPECT_EQ(why.kind, OpenFailure::Kind::Busy);
        EXPECT_EQ(why.device, path);
        EXPECT_EQ(why.program, "sleep");
        EXPECT_EQ(why.pid, pid);
    }

    std::string link_, log_, device_;
    std::unique_ptr<ChildProcess> sim_;
};

const std::string kVersionReply = "ATI3\r\r\nISDN TA V2.23 (emulated)\r\n\r\nOK\r\n";

TEST_F(SerialPortDriverTest, ExchangesPurgesAndReopens) {
    Received rx;
    auto port = SerialPortDriver::open(device_, rx.sink());
    ASSERT_NE(port, nullptr);
    port->write("ATI3\r");
    EXPECT_EQ(rx.waitFor("OK\r\n"), kVersionReply);

    port->purgeRx();
    rx.take();
    port->write("ATI3\r");
    EXPECT_EQ(rx.waitFor("OK\r\n"), kVersionReply) << "the port still works after a purge";
    EXPECT_EQ(port->outQueue(), 0);

    port.reset();
    port = SerialPortDriver::open(link_, rx.sink());
    ASSERT_NE(port, nullptr) << "closing releases the device";
    rx.take();
    port->write("ATI3\r");
    EXPECT_EQ(rx.waitFor("OK\r\n"), kVersionReply);
}

TEST_F(SerialPortDriverTest, HeldOrMissingDeviceDoesNotOpen) {
    Received rx;
    auto port = SerialPortDriver::open(device_, rx.sink());
    ASSERT_NE(port, nullptr);
    // The same device under its own name and through a symlink.
    for (const std::string& path : {device_, link_}) {
        OpenFailure why;
        EXPECT_EQ(SerialPortDriver::open(path, rx.sink(), &why), nullptr) << path;
        EXPECT_EQ(why.kind, Kind::Busy) << path;
        EXPECT_EQ(why.device, path);
    }
    port.reset();

    // A missing device is an ordinary part of a scan: said nowhere.
    CapturedStderr err;
    OpenFailure why;
    EXPECT_EQ(SerialPortDriver::open(dir_ + "/nothing", rx.sink(), &why), nullptr);
    EXPECT_EQ(why.kind, Kind::Missing);
    EXPECT_EQ(err.text(), "");
}

using test::Sleeper;

// A program that takes no lock (a terminal program, a modem manager probing
// a new device) holds the device open: refused before it is touched, with
// the program named.
TEST_F(SerialPortDriverTest, DeviceOpenInAnotherProcessIsRefusedNamingIt) {
    Sleeper holder("exec 3<>\"$0\" && ", device_);
    ASSERT_TRUE(holder.ready());
    const int pid = holder.pid;

    // The holder alone: not the emulator, which serves the master only.
    struct stat st;
    ASSERT_EQ(::stat(device_.c_str(), &st), 0);
    EXPECT_EQ(deviceHolders("/proc", st.st_rdev, static_cast<int>(::getpid())),
              (std::vector<DeviceHolder>{{pid, "sleep"}}));

    expectHeldBySleep(link_, pid);
    Received rx;
    OpenFailure why;

    holder.process.signal(SIGTERM);
    ASSERT_TRUE(holder.process.waitExit(kWait).has_value());
    auto port = SerialPortDriver::open(link_, rx.sink(), &why);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(why.kind, Kind::None);
    port->write("ATI3\r");
    EXPECT_EQ(rx.waitFor("OK\r\n"), kVersionReply);
}

// The name of a device's lock file: LCK..pts_3 for /dev/pts/3.
std::string lockFileName(const std::string& device) {
    std::string name = device.substr(std::string("/dev/").size());
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A program that keeps a lock file for the device, as serial programs do,
// whether or not this user may see it hold the device: in use, named from
// the lock file, not a "permission error". The lock is the device's own
// (LCK..pts_N), also when the port is named by a link to it, as a
// /dev/serial/by-id/ name is.
TEST_F(SerialPortDriverTest, DeviceLockedByAnotherProgramIsRefusedNamingIt) {
    const std::string lockDir = "/var/lock";
    if (::access(lockDir.c_str(), W_OK) != 0)
        GTEST_SKIP() << "cannot write " << lockDir;
    Sleeper holder("", device_);  // keeps no device open
    ASSERT_TRUE(holder.ready());
    const int pid = holder.pid;
    // As the serial library writes it: pid, program, host (empty: this one).
    const std::string lock = lockDir + "/" + lockFileName(device_);
    ASSERT_FALSE(std::filesystem::exists(lock));
    std::ofstream(lock) << pid << "\nsleep\n\n";

    expectHeldBySleep(device_, pid);
    expectHeldBySleep(link_, pid);
    std::filesystem::remove(lock);
    Received rx;
    EXPECT_NE(SerialPortDriver::open(device_, rx.sink()), nullptr);
}

// A live program's lock file is never removed, whatever its format: the
// device is in use by it, also while the program does not have it open. A
// dead program's lock is stale and taken over. The check reads the lock
// directories it is given; the open reads the machine's, where the serial
// library would delete a lock it cannot read as stale and open the device.
TEST_F(SerialPortDriverTest, ALiveProgramsLockFileIsNeverRemovedWhateverItsFormat) {
    using test::LockFormat;
    enum class Holder { HasTheDeviceOpen, HasItClosed, HasEnded };
    const std::string given = dir_ + "/locks", machine = "/var/lock";
    std::filesystem::create_directories(given);
    const bool machineLocks = ::access(machine.c_str(), W_OK) == 0;
    for (const LockFormat format : {LockFormat::Qt, LockFormat::Decimal, LockFormat::Binary}) {
        for (const Holder holder :
             {Holder::HasTheDeviceOpen, Holder::HasItClosed, Holder::HasEnded}) {
            SCOPED_TRACE("format " + std::to_string(static_cast<int>(format)) + ", holder " +
                         std::to_string(static_cast<int>(holder)));
            Sleeper sleeper(holder == Holder::HasTheDeviceOpen ? "exec 3<>\"$0\" && " : "",
                            device_);
            ASSERT_TRUE(sleeper.ready());
            const int pid = sleeper.pid;
            const bool live = holder != Holder::HasEnded;
            if (!live) {
                sleeper.process.signal(SIGTERM);
                ASSERT_TRUE(sleeper.process.waitExit(kWait).has_value());
            }
            const std::string text = test::lockText(format, pid, "sleep");

            const std::string ours = given + "/" + lockFileName(device_);
            std::ofstream(ours, std::ios::binary) << text;
            const OpenFailure f = checkDevice(device_, "/proc", {given});
            EXPECT_EQ(f.kind, live ? Kind::Busy : Kind::None);
            EXPECT_EQ(f.pid, live ? pid : 0);
            EXPECT_EQ(f.program, live ? "sleep" : "");
            EXPECT_EQ(fileText(ours), text);

            if (!machineLocks)
                continue;
            const std::string lock = machine + "/" + lockFileName(device_);
            ASSERT_FALSE(std::filesystem::exists(lock));
            struct RemovedAtEnd {
                std::string path;
                ~RemovedAtEnd() { std::filesystem::remove(path); }
            } removed{lock};
            std::ofstream(lock, std::ios::binary) << text;
            // Taken an hour ago: the serial library counts the age of a lock
            // whose pid it cannot read or whose program it does not know.
            std::filesystem::last_write_time(
                lock, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
            if (live) {
                expectHeldBySleep(device_, pid);
                EXPECT_EQ(fileText(lock), text) << "the program's lock file, as it was";
            } else {
                Received rx;
                EXPECT_NE(SerialPortDriver::open(device_, rx.sink()), nullptr);
            }
        }
    }
}

// Root passes TIOCEXCL, and a program without lock files leaves none.
TEST_F(SerialPortDriverTest, DeviceFlockedByAnotherProgramDoesNotOpen) {
    if (::access("/usr/bin/flock", X_OK) != 0)
        GTEST_SKIP() << "no /usr/bin/flock";
    // One process holding the lock, so that ending it releases the lock.
    ChildProcess holder(
        {"/bin/sh", "-c", "exec 3<\"$0\" && /usr/bin/flock -x 3 && echo held && exec sleep 60",
         device_},
        {}, {true, {}});
    ASSERT_TRUE(holder.readLine(kWait).has_value());
    Received rx;
    EXPECT_EQ(SerialPortDriver::open(device_, rx.sink()), nullptr);
    holder.signal(SIGTERM);
    ASSERT_TRUE(holder.waitExit(kWait).has_value());
    EXPECT_NE(SerialPortDriver::open(device_, rx.sink()), nullptr);
}

TEST_F(SerialPortDriverTest, WritesEveryBlockWholeAndInOrder) {
    Received rx;
    auto port = SerialPortDriver::open(device_, rx.sink());
    ASSERT_NE(port, nullptr);
    std::vector<std::string> sent;
    for (int i = 0; i < 300; ++i) {
        sent.push_back(i == 150 ? std::string(100000, 'x') : "AT#" + std::to_string(i));
        port->write(sent.back() + "\r");
    }
    EXPECT_EQ(loggedCommands(sent.size()), sent);
    // The worker thread settles its count just after the kernel has let the
    // last byte go; under load that is a moment after the peer has read it.
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (port->outQueue() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(port->outQueue(), 0);
}

TEST_F(SerialPortDriverTest, VanishedDeviceCountsAsClosed) {
    Received rx;
    auto port = SerialPortDriver::open(device_, rx.sink());
    ASSERT_NE(port, nullptr);
    CapturedStderr err;
    sim_->signal(SIGTERM);
    ASSERT_EQ(sim_->waitExit(kWait), 0);
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (port->isAlive() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(port->isAlive());
    // Said once, as what happened, not as the leftover errno of a failed read.
    EXPECT_EQ(err.text(),
              "isdnta: " + device_ + ": the device hung up or was unplugged; port closed\n");
    port->write("ATI3\r");
    EXPECT_EQ(port->outQueue(), 0);
    port->purgeRx();
}

// The loss is found on the worker thread, and said there: through the one
// sink, which a shell run points above its live lines, never past it.
TEST_F(SerialPortDriverTest, TheLossIsSaidThroughTheSinkFromTheWorker) {
    Received rx;
    auto port = SerialPortDriver::open(device_, rx.sink());
    ASSERT_NE(port, nullptr);
    CapturedStderr err;
    std::mutex lock;
    std::vector<std::string> heard;
    bool fromMain = false;
    const std::thread::id main = std::this_thread::get_id();
    {
        const SayTo sink([&](const std::string& lines) {
            const std::lock_guard hold(lock);
            heard.push_back(lines);
            fromMain = fromMain || std::this_thread::get_id() == main;
        });
        sim_->signal(SIGTERM);
        ASSERT_EQ(sim_->waitExit(kWait), 0);
        const auto said = [&] {
            const std::lock_guard hold(lock);
            return !heard.empty();
        };
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (!said() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(port->isAlive());
    }
    const std::lock_guard hold(lock);
    EXPECT_EQ(heard, (std::vector<std::string>{"isdnta: " + device_ +
                                               ": the device hung up or was unplugged; port "
                                               "closed\n"}));
    EXPECT_FALSE(fromMain);
    EXPECT_EQ(err.text(), "");
}

using test::Pty;

TEST(SerialPortDriverOutQueueTest, CountsOutputUntilTheOtherEndHasReadItAll) {
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    Received rx;
    auto port = SerialPortDriver::open(pty.slave(), rx.sink());
    ASSERT_NE(port, nullptr);

    // Far more than a pseudo-terminal buffers, so most of it waits in the
    // driver while nobody reads; what the kernel holds a pty does not report.
    constexpr std::size_t kSize = 512 * 1024;
    constexpr std::size_t kPtyHolds = 64 * 1024;
    port->write(std::string(kSize, 'x'));
    // Time for the worker to take the block, so the port's count is what
    // is checked, not only the queue to the worker.
    std::this_thread::sleep_for(50ms);
    std::size_t got = 0;
    while (got < kSize) {
        if (kSize - got > kPtyHolds) {
            ASSERT_GT(port->outQueue(), 0) << "after " << got << " bytes read";
        }
        const std::size_t n = pty.read();
        ASSERT_GT(n, 0u) << "output stalled after " << got << " bytes";
        got += n;
    }
    EXPECT_EQ(got, kSize);
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (port->outQueue() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(port->outQueue(), 0);
}

// Bytes that reached the device before it was opened (a reply that came
// after the previous session's close, another program's traffic) are not the
// new session's; what comes after the open is.
TEST(SerialPortDriverOpenTest, InputWaitingBeforeTheOpenIsDiscarded) {
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    pty.write("ATI0\r\r\nISDN TA V2.23\r\n\r\nOK\r\n");
    Received rx;
    auto port = SerialPortDriver::open(pty.slave(), rx.sink());
    ASSERT_NE(port, nullptr);
    pty.write("fresh\r\n");
    EXPECT_EQ(rx.waitFor("fresh\r\n"), "fresh\r\n");
}

// Only a terminal device is a port, and not the one this program runs in
// (/dev/tty): the scan's commands would go to its user. What is none is left
// out before a byte is written, with why on stderr.
TEST(SerialPortDriverOpenTest, OnlyATerminalOtherThanOursIsAPort) {
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    char dir[] = "/tmp/isdnta-ports-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/file", fifo = std::string(dir) + "/fifo";
    std::ofstream(file) << "ATI3\r";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string none = "not a serial port (no terminal device)";
    const struct {
        std::string device, why;  // why empty: it opens
    } cases[] = {
        {"/dev/tty", "the terminal this program runs in, not a serial port"},
        {"tty", "the terminal this program runs in, not a serial port"},
        {"/dev/null", none},
        {file, none},
        {fifo, none},
        {dir, none},
        {pty.slave(), ""},
    };
    for (const auto& c : cases) {
        CapturedStderr err;
        OpenFailure why;
        auto port = SerialPortDriver::open(
            c.device, [](std::string) {}, &why);
        EXPECT_EQ(port != nullptr, c.why.empty()) << c.device;
        EXPECT_EQ(why.detail, c.why) << c.device;
        EXPECT_EQ(why.kind, c.why.empty() ? Kind::None : Kind::Other) << c.device;
        EXPECT_EQ(err.text(),
                  c.why.empty() ? "" : "isdnta: cannot open " + c.device + ": " + c.why + "\n");
    }
    EXPECT_EQ(fileText(file), "ATI3\r") << "nothing written";
    std::filesystem::remove_all(dir);
}

// The other end of the line answering every byte with itself, as an adapter
// that echoes its input does, until it goes.
class EchoingPeer {
  public:
    explicit EchoingPeer(int master) : master_(master), thread_([this] { run(); }) {}
    ~EchoingPeer() {
        stop_ = true;
        thread_.join();
    }
    EchoingPeer(const EchoingPeer&) = delete;
    EchoingPeer& operator=(const EchoingPeer&) = delete;

  private:
    void run() {
        char buf[4096];
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 10) != 1)
                continue;
            const ssize_t n = ::read(master_, buf, sizeof buf);
            for (ssize_t at = 0; at < n && !stop_;) {
                const ssize_t w = ::write(master_, buf + at, static_cast<std::size_t>(n - at));
                if (w > 0)
                    at += w;
                else
                    std::this_thread::sleep_for(100us);
            }
        }
    }

    int master_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The form purges after every firmware line while the adapter may be
// answering it: a purge that drops bytes the driver was about to read leaves
// it a read that finds nothing. The device is still there: no hang-up, and
// what comes afterwards is received.
TEST(SerialPortDriverHangUpTest, PurgesWhileThePeerAnswersAreNoHangUp) {
    Pty pty;
    ASSERT_FALSE(pty.slave().empty());
    EchoingPeer peer(pty.master());
    Received rx;
    HangUps hangUps;
    CapturedStderr err;
    auto port = SerialPortDriver::open(pty.slave(), rx.sink());
    ASSERT_NE(port, nullptr);
    port->onHangUp(hangUps.callback());

    // Purges at varying distances from the echo, so that some meet the
    // driver between its wake-up and its read.
    for (int i = 0; i < 3000 && port->isAlive(); ++i) {
        port->write("S1130000" + std::to_string(i) + "\r\n");
        std::this_thread::sleep_for(std::chrono::microseconds(i % 7 * 20));
        port->purgeRx();
    }
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (port->outQueue() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(1ms);
    port->purgeRx();
    port->write("ATI3\r");
    EXPECT_NE(rx.waitFor("ATI3\r").find("ATI3\r"), std::string::npos)
        << "bytes after the purges are received";
    EXPECT_FALSE(port->hungUp());
    EXPECT_TRUE(port->isAlive());
    EXPECT_EQ(hangUps.told(), std::vector<std::string>{});
    EXPECT_EQ(err.text(), "");
}

// The other end closing is a hang-up: said once on stderr, told once to the
// callback, whether it was given before the loss or after it, and seen by
// hungUp(). Writes from then on go nowhere.
TEST(SerialPortDriverHangUpTest, TheOtherEndClosingIsOneHangUp) {
    for (const bool callbackFirst : {true, false}) {
        SCOPED_TRACE(callbackFirst ? "callback given before the loss" : "given after it");
        Pty pty;
        ASSERT_FALSE(pty.slave().empty());
        Received rx;
        HangUps hangUps;
        CapturedStderr err;
        auto port = SerialPortDriver::open(pty.slave(), rx.sink());
        ASSERT_NE(port, nullptr);
        if (callbackFirst)
            port->onHangUp(hangUps.callback());
        EXPECT_FALSE(port->hungUp());

        pty.hangUp();
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (!port->hungUp() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(port->hungUp());
        if (!callbackFirst)
            port->onHangUp(hangUps.callback());
        // Time for a second report, should one come.
        std::this_thread::sleep_for(100ms);
        const std::vector<std::string> once{"the device hung up or was unplugged"};
        EXPECT_EQ(hangUps.told(), once);

        port->write(std::string(100000, 'x'));
        EXPECT_EQ(port->outQueue(), 0) << "a write after the loss is not even queued";
        port->purgeRx();
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(hangUps.told(), once);
        EXPECT_TRUE(port->hungUp());
        EXPECT_EQ(err.text(), "isdnta: " + pty.slave() +
                                  ": the device hung up or was unplugged; port closed\n");
    }
}

// Comm's wait until everything is sent, on the Qt loop over the real driver,
// which tells the loop when its queue has emptied instead of being polled:
// the wait still ends once the last byte has left, goes on while the peer
// takes bytes however slowly, and gives up at the stall bound when the peer
// takes none. The wire clock's own wait (some 23 s for these bytes at the
// port's rate) is cut to its last kWireMs by the wait's slack, so that the
// driver's count ends each wait, and the peers' reading is still to come.
class SerialPortDriverCommWaitSent : public ::testing::Test {
  protected:
    // Far more than a pseudo-terminal buffers, so most of it waits in the
    // driver until the other end reads.
    static constexpr std::size_t kSize = 256 * 1024;
    static constexpr Millis kWireMs = 200;

    void open(const std::string& device) {
        ports_ = std::make_unique<test::OneDevice>(device);
        comm_ = std::make_unique<Comm>(loop_, *ports_);
        ASSERT_TRUE(comm_->CommOpen());
        const std::string bytes(kSize, 'x');
        for (std::size_t at = 0; at < kSize; at += 4096)
            comm_->CommWrite(bytes.data() + at, 4096);
        ASSERT_GT(comm_->CommOutQueue(), 0);
        ASSERT_GT(comm_->wireBacklog(), 10 * kWireMs);
        slack_ = comm_->wireBacklog() - kWireMs;
    }

    // The wait, on the driver's count once the wire clock shows `slack_`.
    bool waitSent(Millis stall) {
        const bool sent = comm_->CommWaitSent(stall, {}, slack_);
        EXPECT_LE(comm_->wireBacklog(), slack_) << "ended inside the wire clock's part";
        return sent;
    }

    Millis slack_ = 0;

    // The peers outlive the port, so that no hang-up is reported at the end.
    std::unique_ptr<ChildProcess> sim_;
    Pty pty_;
    QtEventLoop loop_;
    std::unique_ptr<test::OneDevice> ports_;
    std::unique_ptr<Comm> comm_;
};

TEST_F(SerialPortDriverCommWaitSent, EndsOnceAllHasLeftOverALineOfLimitedRate) {
    // The emulator reads at its line rate: some 2 s for what the pty does
    // not hold, most of it after the wire clock's part.
    sim_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{ISDNTA_SIM_BIN, "--silent", "--baud", "1000000"},
        ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}});
    const auto device = sim_->readLine(kWait);
    ASSERT_TRUE(device.has_value()) << "isdnta-sim did not start";
    open(*device);
    EXPECT_TRUE(waitSent(10000));
    EXPECT_EQ(comm_->CommOutQueue(), 0);
}

TEST_F(SerialPortDriverCommWaitSent, APeerThatReadsInSpurtsIsNoStall) {
    ASSERT_FALSE(pty_.slave().empty());
    open(pty_.slave());
    // Some 1.3 s of reading in all, far beyond the bound, with gaps far
    // below it.
    std::thread reader([&] {
        for (std::size_t got = 0; got < kSize;) {
            const std::size_t n = pty_.read();
            if (n == 0)
                return;
            got += n;
            std::this_thread::sleep_for(20ms);
        }
    });
    EXPECT_TRUE(waitSent(500));
    EXPECT_EQ(comm_->CommOutQueue(), 0);
    reader.join();
}

TEST_F(SerialPortDriverCommWaitSent, APeerThatReadsNothingEndsTheWaitAtTheStallBound) {
    ASSERT_FALSE(pty_.slave().empty());
    open(pty_.slave());
    const Millis start = loop_.now();
    EXPECT_FALSE(waitSent(300));
    EXPECT_GE(loop_.now() - start, kWireMs + 300);
    EXPECT_GT(comm_->CommOutQueue(), 0);
}

}  // namespace
}  // namespace isdnta::qt
