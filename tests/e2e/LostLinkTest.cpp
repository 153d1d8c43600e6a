// A terminal server's trouble as the technician meets it: the real binary's
// `upgrade --json` against isdnta-sim behind a server, which holds our output
// for good (a telnet server of the test's own), is killed (ser2net), or whose
// link drops (ser2net in a network namespace of the test's own, its loopback
// taken down). Each run must end saying what happened, with the window's
// status line and box (the status and dialog events) and the shell's result,
// and name its port once on standard error. The waits are generous time-outs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/FreePort.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Ser2net.h"
#include "support/Texts.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr auto kStartTimeout = 20s;
constexpr auto kRunTimeout = 180s;

// An RFC 2217 server of the test's own in front of a serial device: it agrees
// to the options, confirms the line as the client asks it, and relays data
// both ways, one connection at a time (a command opens its port several
// times). After `suspendAfter` firmware lines it suspends the client's output
// (FLOWCONTROL-SUSPEND) and never resumes it; what the client sends after
// that is counted.
class SuspendingServer {
  public:
    SuspendingServer(std::string device, int suspendAfter)
        : device_(std::move(device)), suspendAfter_(suspendAfter) {
        int port = 0;
        listener_ = listeningOnLoopback(&port);
        url_ = "rfc2217://127.0.0.1:" + std::to_string(port);
        thread_ = std::thread([this] { serve(); });
    }
    ~SuspendingServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    const std::string& url() const { return url_; }
    bool suspended() const { return suspended_; }
    // Data bytes the client sent after the suspension.
    long sentWhileSuspended() const { return afterSuspend_; }

  private:
    static std::string sub(int code, const std::string& value = {}) {
        return "\xFF\xFA\x2C"s + static_cast<char>(code) + value + "\xFF\xF0"s;
    }
    static void sendAll(int fd, const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            at += static_cast<std::size_t>(n);
        }
    }

    void serve() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) != 1)
                continue;
            const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer >= 0)
                relay(peer);
        }
    }

    void relay(int peer) {
        const int line = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        termios t{};
        ::tcgetattr(line, &t);
        ::cfmakeraw(&t);
        ::cfsetspeed(&t, B115200);
        ::tcsetattr(line, TCSANOW, &t);
        // BINARY both ways, the COM port option, and the line as asked:
        // 115200 8N1, hardware flow control.
        sendAll(peer, "\xFF\xFD\x00\xFF\xFB\x00\xFF\xFD\x2C"s + sub(101, "\x00\x01\xC2\x00"s) +
                          sub(102, "\x08") + sub(103, "\x01") + sub(104, "\x01") +
                          sub(105, "\x03"));
        if (suspended_)
            sendAll(peer, sub(108));
        enum class In { Data, Iac, Option, Sub, SubIac } in = In::Data;
        std::string lineHead;
        while (!stop_) {
            pollfd p[2] = {{peer, POLLIN, 0}, {line, POLLIN, 0}};
            if (::poll(p, 2, 20) <= 0)
                continue;
            char buf[4096];
            if (p[1].revents & POLLIN) {
                const ssize_t n = ::read(line, buf, sizeof buf);
                std::string out;
                for (ssize_t i = 0; i < n; ++i)
                    out += buf[i] == '\xFF' ? "\xFF\xFF"s : std::string(1, buf[i]);
                sendAll(peer, out);
            }
            if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(peer, buf, sizeof buf);
            if (n <= 0)
                break;
            std::string data;
            for (ssize_t i = 0; i < n; ++i) {
                const char c = buf[i];
                switch (in) {
                    case In::Data:
                        if (c == '\xFF')
                            in = In::Iac;
                        else
                            data += c;
                        break;
                    case In::Iac:
                        in = c == '\xFF'                    ? (data += c, In::Data)
                             : c == '\xFA'                  ? In::Sub
                             : (c >= '\xFB' && c <= '\xFE') ? In::Option
                                                            : In::Data;
                        break;
                    case In::Option:
                        in = In::Data;
                        break;
                    case In::Sub:
                        if (c == '\xFF')
                            in = In::SubIac;
                        break;
                    case In::SubIac:
                        in = c == '\xF0' ? In::Data : In::Sub;
                        break;
                }
            }
            if (suspended_)
                afterSuspend_ += static_cast<long>(data.size());
            std::string pass;
            for (const char c : data) {
                pass += c;
                if (c != '\r') {
                    if (lineHead.size() < 2)
                        lineHead += c;
                    continue;
                }
                const bool record = lineHead.size() == 2 && lineHead[0] == 'S' &&
                                    lineHead[1] >= '0' && lineHead[1] <= '9';
                lineHead.clear();
                if (record && ++records_ == suspendAfter_ && !suspended_) {
                    ::write(line, pass.data(), pass.size());
                    pass.clear();
                    suspended_ = true;
                    sendAll(peer, sub(108));
                }
            }
            if (!pass.empty())
                ::write(line, pass.data(), pass.size());
        }
        ::close(line);
        ::close(peer);
    }

    std::string device_;
    int suspendAfter_;
    int listener_ = -1;
    std::string url_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> suspended_{false};
    std::atomic<long> afterSuspend_{0};
    int records_ = 0;
    std::thread thread_;
};

// This thread (and every program it starts from now on) in a network
// namespace of its own, with its loopback up; the thread's own again at the
// end. Taking the loopback down drops every link in it without a word, as
// a pulled cable does: nothing is closed, nothing answers.
class OwnNetwork {
  public:
    OwnNetwork() : home_(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC)) {
        if (home_ < 0 || ::unshare(CLONE_NEWNET) != 0) {
            why_ = "no network namespace of our own: "s + std::strerror(errno);
            return;
        }
        entered_ = true;
        if (!setLoopback(true) || !addAddress())
            why_ = "the loopback does not come up: "s + std::strerror(errno);
    }
    ~OwnNetwork() {
        if (entered_)
            ::setns(home_, CLONE_NEWNET);
        if (home_ >= 0)
            ::close(home_);
    }
    OwnNetwork(const OwnNetwork&) = delete;
    OwnNetwork& operator=(const OwnNetwork&) = delete;

    // Empty when the namespace is ours.
    const std::string& why() const { return why_; }
    static bool setLoopback(bool up) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq r{};
        std::strcpy(r.ifr_name, "lo");
        bool ok = ::ioctl(fd, SIOCGIFFLAGS, &r) == 0;
        r.ifr_flags = static_cast<short>(up ? r.ifr_flags | IFF_UP : r.ifr_flags & ~IFF_UP);
        ok = ok && ::ioctl(fd, SIOCSIFFLAGS, &r) == 0;
        ::close(fd);
        return ok;
    }

  private:
    // Names resolve to IPv4 only where some address is not a loopback one
    // (AI_ADDRCONFIG, as ser2net asks): one from TEST-NET-1 on the loopback.
    static bool addAddress() {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ifreq r{};
        std::strcpy(r.ifr_name, "lo:1");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0xC0000201);  // 192.0.2.1
        std::memcpy(&r.ifr_addr, &a, sizeof a);
        const bool ok = ::ioctl(fd, SIOCSIFADDR, &r) == 0;
        ::close(fd);
        return ok;
    }

    int home_;
    bool entered_ = false;
    std::string why_;
};

class LostLinkTest : public ScratchDirTest {
  protected:
    void TearDown() override {
        app_.reset();
        sims_.clear();
        ScratchDirTest::TearDown();
    }

    // isdnta-sim on a pseudo-terminal; its image goes to ta.img.
    std::string startSim(std::vector<std::string> knobs = {}) {
        const std::string link = dir_ + "/ta" + std::to_string(sims_.size() + 1);
        std::vector<std::string> argv{ISDNTA_SIM_BIN, "--link", link, "--image", link + ".img"};
        argv.insert(argv.end(), knobs.begin(), knobs.end());
        sims_.push_back(std::make_unique<ChildProcess>(argv, ChildProcess::EnvChanges{},
                                                       ChildProcess::Options{true, {}}));
        EXPECT_TRUE(sims_.back()->readLine(kStartTimeout).has_value()) << link << " did not start";
        return link;
    }

    // A file as srec_cat writes it by default: 32-byte records, 16 KiB.
    std::string firmware() {
        const std::string path = dir_ + "/fw.abs";
        const std::string text = srecordFile(testImage(16384), 32);
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
        return path;
    }

    // `isdnta upgrade --json --port url file`, its output to files.
    void upgrade(const std::string& url) {
        ChildProcess::EnvChanges env{{"LANG", "C.UTF-8"},
                                     {"XDG_CONFIG_HOME", dir_ + "/config"},
                                     {"XDG_STATE_HOME", dir_ + "/state"}};
        for (int n = 1; n <= 8; ++n)
            env.emplace_back("ISDNTA_COM" + std::to_string(n), std::string());
        app_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{"/bin/sh", "-c",
                                     "out=$0; err=$1; shift; exec \"$@\" >\"$out\" 2>\"$err\"",
                                     dir_ + "/out", dir_ + "/err", ISDNTA_BIN, "upgrade", "--json",
                                     "--port", url, firmware()},
            env, ChildProcess::Options{false, dir_});
        ASSERT_TRUE(app_->started());
    }

    std::string err() const { return fileText(dir_ + "/err"); }
    // The events the run has told so far.
    std::vector<QJsonObject> events() const {
        std::vector<QJsonObject> out;
        std::istringstream in(fileText(dir_ + "/out"));
        for (std::string line; std::getline(in, line);)
            out.push_back(QJsonDocument::fromJson(QByteArray::fromStdString(line)).object());
        return out;
    }
    // The last event of a kind, or an empty object.
    QJsonObject last(const char* event) const {
        QJsonObject found;
        for (const QJsonObject& e : events())
            if (e["event"].toString() == event)
                found = e;
        return found;
    }
    std::string lastText(const char* event) const {
        return last(event)["text"].toString().toStdString();
    }
    // Until the run has told an event of a kind (with this text), or ended.
    bool waitFor(const char* event, const std::string& text = {}) {
        const auto end = std::chrono::steady_clock::now() + kRunTimeout;
        while (std::chrono::steady_clock::now() < end && !app_->waitExit(0ms)) {
            for (const QJsonObject& e : events())
                if (e["event"].toString() == event &&
                    (text.empty() || e["text"].toString().toStdString() == text))
                    return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // The lines of standard error that name `url`, each naming it once.
    void expectNamedOnce(const std::string& url, const std::string& line) {
        int lines = 0;
        std::istringstream in(err());
        for (std::string l; std::getline(in, l);) {
            const auto at = l.find(url);
            if (at == std::string::npos)
                continue;
            ++lines;
            EXPECT_EQ(l.find(url, at + 1), std::string::npos) << l;
        }
        EXPECT_EQ(lines, 1) << err();
        EXPECT_NE(err().find(line), std::string::npos) << err();
    }

    std::vector<std::unique_ptr<ChildProcess>> sims_;
    std::unique_ptr<ChildProcess> app_;
};

// Suspended after 100 records and never resumed: the client sends nothing
// more, and after 10 s without progress the run says that the server held
// our output, the adapter erased and waiting, and what to do.
TEST_F(LostLinkTest, ASuspendNeverResumedIsToldAsTheServerHoldingOurOutput) {
    SuspendingServer server(startSim(), 100);
    upgrade(server.url());
    EXPECT_EQ(app_->waitExit(kRunTimeout), 1) << err();
    EXPECT_TRUE(server.suspended());
    EXPECT_EQ(server.sentWhileSuspended(), 0);
    const std::string held = formatEntry(english(msg::OutputHeld), 10);
    EXPECT_EQ(lastText("status"), held);
    EXPECT_EQ(lastText("dialog"), held + "\r" + english(msg::ServerErasedWhatNow));
    const QJsonObject r = last("result");
    EXPECT_EQ(r["result"].toString(), "failed");
    EXPECT_EQ(r["text"].toString().toStdString(),
              "the server held back our output (RFC 2217 flow control) and did not release it "
              "within 10 s; check the server");
    EXPECT_TRUE(r["erased"].toBool());
}

// ser2net killed in the middle of the transfer: the server closed the
// connection at a line, with the adapter erased and waiting.
TEST_F(LostLinkTest, AKilledServerIsToldAsTheServerClosingTheConnection) {
    Ser2net server(dir_, {{Ser2net::Kind::Rfc2217, startSim({"--baud", "9600"})}});
    if (!server.installed())
        GTEST_SKIP() << "ser2net is not installed";
    const std::string url = server.urls()[0];
    upgrade(url);
    ASSERT_TRUE(waitFor("line")) << err();
    server.stop();
    EXPECT_EQ(app_->waitExit(kRunTimeout), 5) << err();
    const std::string closed = english(msg::ServerClosedLine);
    EXPECT_TRUE(lastText("status").starts_with(closed.substr(0, closed.find('%'))))
        << lastText("status");
    EXPECT_EQ(lastText("dialog"), lastText("status") + "\r" + english(msg::ServerErasedWhatNow));
    const QJsonObject r = last("result");
    EXPECT_EQ(r["result"].toString(), "device gone");
    const std::string says = r["text"].toString().toStdString();
    EXPECT_TRUE(says.starts_with("the server closed the connection at line ")) << says;
    EXPECT_TRUE(says.ends_with("; check the server")) << says;
    EXPECT_TRUE(r["erased"].toBool());
    expectNamedOnce(url, "isdnta: " + url + ": the server closed the connection; port closed");
}

// The link gone without a word while the adapter erases (it says nothing
// meanwhile): keep-alive finds it within seconds, and the run says the link
// to the server was lost at "Y", the adapter erased and waiting.
TEST_F(LostLinkTest, ADroppedLinkIsToldAsTheLinkToTheServerLost) {
    const OwnNetwork net;
    if (!net.why().empty())
        GTEST_SKIP() << net.why();
    Ser2net server(dir_, {{Ser2net::Kind::Rfc2217, startSim({"--mute", "y"})}});
    if (!server.installed())
        GTEST_SKIP() << "ser2net is not installed";
    const std::string url = server.urls()[0];
    upgrade(url);
    ASSERT_TRUE(waitFor("step", "Y")) << err();
    // Once "Y" has crossed: with bytes unacknowledged the kernel retries
    // them instead of probing, and only the step's time-out would tell.
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(OwnNetwork::setLoopback(false));
    EXPECT_EQ(app_->waitExit(kRunTimeout), 5) << err();
    const std::string lost = formatEntry(english(msg::LinkLostStep), "Y");
    EXPECT_EQ(lastText("status"), lost);
    EXPECT_EQ(lastText("dialog"), lost + "\r" + english(msg::ServerErasedWhatNow));
    const QJsonObject r = last("result");
    EXPECT_EQ(r["result"].toString(), "device gone");
    EXPECT_EQ(r["text"].toString().toStdString(),
              "the link to the server was lost at step \"Y\"; check the server and the network");
    EXPECT_TRUE(r["erased"].toBool());
    expectNamedOnce(url, "isdnta: " + url + ": the connection was lost (");
}

}  // namespace
}  // namespace isdnta::test
