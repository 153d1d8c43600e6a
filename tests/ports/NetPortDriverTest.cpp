// NetPortDriver through a real ser2net on 127.0.0.1, in front of a
// pseudo-terminal whose master end the test holds as the adapter's end of
// the line, and against a scripted telnet server for what ser2net does not
// do on cue: real sockets, threads and time (bounded waits, no durations).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/VirtualLoop.h"
#include "ports/NetPortDriver.h"
#include "ports/QtPorts.h"
#include "support/CapturedStderr.h"
#include "support/FreePort.h"
#include "support/PortSinks.h"
#include "support/Pty.h"
#include "support/ScratchDir.h"
#include "support/Ser2net.h"
#include "transport/PortUrl.h"

namespace isdnta::qt {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test::CapturedStderr;
using test::HangUps;
using test::Received;
using test::Ser2net;

constexpr auto kWait = 20s;

std::string everyByte() {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    return all + all;
}

// What the pseudo-terminal's master reads until `n` bytes have come.
std::string readMaster(int master, std::size_t n) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (got.size() < n && std::chrono::steady_clock::now() < end) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1)
            continue;
        char buf[4096];
        const ssize_t r = ::read(master, buf, sizeof buf);
        if (r > 0)
            got.append(buf, static_cast<std::size_t>(r));
    }
    return got;
}

std::unique_ptr<NetPortDriver> openUrl(const std::string& text, Received& rx,
                                       OpenFailure* why = nullptr) {
    const auto url = parsePortUrl(text);
    EXPECT_TRUE(url.has_value()) << text;
    return url ? NetPortDriver::open(*url, rx.sink(), why) : nullptr;
}

class NetPortDriverTest : public test::ScratchDirTest {
  protected:
    NetPortDriverTest() : ScratchDirTest("net") {}

    void SetUp() override {
        ScratchDirTest::SetUp();
        // A line each: the server holds its device while a connection ends.
        for (const test::Pty& p : ptys_)
            ASSERT_FALSE(p.slave().empty());
        server_ = std::make_unique<Ser2net>(
            dir_, std::vector<Ser2net::Line>{{Ser2net::Kind::Rfc2217, ptys_[0].slave()},
                                             {Ser2net::Kind::Tcp, ptys_[1].slave()},
                                             {Ser2net::Kind::Telnet, ptys_[2].slave()}});
        if (!server_->installed())
            GTEST_SKIP() << "ser2net is not installed";
    }
    void TearDown() override {
        server_.reset();
        ScratchDirTest::TearDown();
    }

    const std::string& rfc2217() const { return server_->urls()[0]; }
    const std::string& tcp() const { return server_->urls()[1]; }
    const std::string& telnetOnly() const { return server_->urls()[2]; }
    // The adapter's end of the line behind `url`.
    test::Pty& line(const std::string& url) { return url == rfc2217() ? ptys_[0] : ptys_[1]; }

    test::Pty ptys_[3];
    std::unique_ptr<Ser2net> server_;
};

// Telnet's IAC is 0xFF: escaped on the way out and taken back on the way in,
// every byte reaches the other end as it was sent, on both kinds of port.
TEST_F(NetPortDriverTest, EveryByteGoesThroughUnchangedBothWays) {
    const std::string all = everyByte();
    for (const std::string& url : {rfc2217(), tcp()}) {
        SCOPED_TRACE(url);
        Received rx;
        auto port = openUrl(url, rx);
        ASSERT_NE(port, nullptr);

        port->write(all);
        EXPECT_TRUE(readMaster(line(url).master(), all.size()) == all) << "adapter got other bytes";

        line(url).write(all);
        EXPECT_TRUE(rx.waitForSize(all.size()) == all) << "we got other bytes";
        EXPECT_FALSE(port->hungUp());
    }
}

// The server sets its device's line as the rfc2217:// client asks (115200
// 8N1, RTS/CTS), over the 9600 baud it was configured with; a raw port
// cannot ask, so its line stays as configured. Read back while connected.
TEST_F(NetPortDriverTest, TheServerSetsItsDeviceAsTheClientAsks) {
    const struct {
        std::string url;
        speed_t speed;
        bool rtsCts;
    } rows[] = {{rfc2217(), B115200, true}, {tcp(), B9600, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        Received rx;
        auto port = openUrl(row.url, rx);
        ASSERT_NE(port, nullptr);
        // The raw server may set its line after the connection is accepted.
        port->write("AT\r");
        readMaster(line(row.url).master(), 3);

        termios t{};
        ASSERT_EQ(::tcgetattr(line(row.url).master(), &t), 0);
        EXPECT_EQ(::cfgetospeed(&t), row.speed);
        EXPECT_EQ(::cfgetispeed(&t), row.speed);
        EXPECT_EQ((t.c_cflag & CRTSCTS) != 0, row.rtsCts);
        EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    }
}

// A server that will not or cannot give the line is an open failure, with
// the reason on stderr, as a local port's is.
TEST_F(NetPortDriverTest, AServerThatCannotGiveTheLineFailsTheOpen) {
    // Accepts, and never says a word of telnet.
    int port = 0;
    const int silent = test::listeningOnLoopback(&port);
    const std::string silentPort = std::to_string(port);
    const std::string nobody = "127.0.0.1:" + std::to_string(test::freeTcpPort());

    const struct {
        std::string url, why;
    } rows[] = {
        {"rfc2217://" + nobody, "Connection refused"},
        {"tcp://" + nobody, "Connection refused"},
        {telnetOnly(), "the server refused the COM port option (RFC 2217)"},
        {"rfc2217://127.0.0.1:" + silentPort, "the server sent nothing within 3 s"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.url);
        Received rx;
        OpenFailure why;
        CapturedStderr err;
        EXPECT_EQ(openUrl(row.url, rx, &why), nullptr);
        EXPECT_EQ(why.kind, OpenFailure::Kind::Other);
        EXPECT_EQ(why.device, row.url);
        EXPECT_EQ(why.detail, row.why);
        EXPECT_EQ(err.text(), "isdnta: cannot open " + row.url + ": " + row.why + "\n");
    }

    // A raw port asks nothing of the server: the silent one is a port.
    Received rx;
    EXPECT_NE(openUrl("tcp://127.0.0.1:" + silentPort, rx), nullptr);
    ::close(silent);
}

// The server going (switched off, killed) is one hang-up, told at once;
// later writes and purges go nowhere.
TEST_F(NetPortDriverTest, TheServerGoingIsOneHangUp) {
    Received rx;
    HangUps hangUps;
    CapturedStderr err;
    auto port = openUrl(rfc2217(), rx);
    ASSERT_NE(port, nullptr);
    port->onHangUp(hangUps.callback());
    port->write("ATI3\r");
    readMaster(line(rfc2217()).master(), 5);

    server_->stop();
    const auto end = std::chrono::steady_clock::now() + kWait;
    while (!port->hungUp() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(port->hungUp());
    port->write(std::string(100000, 'x'));
    EXPECT_EQ(port->outQueue(), 0) << "a write after the loss is not even queued";
    port->purgeRx();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(hangUps.told(), std::vector<std::string>{"the server closed the connection"});
    EXPECT_EQ(err.text(),
              "isdnta: " + rfc2217() + ": the server closed the connection; port closed\n");
}

// A telnet server of the test's own, for what ser2net does not do on cue:
// it agrees to the options, sends `stale` bytes of its line, confirms the
// line with the baud rate it is given, and then sends and reads what the
// test says.
class ScriptedServer {
  public:
    explicit ScriptedServer(std::uint32_t baud = 115200, std::string stale = {})
        : baud_(baud), stale_(std::move(stale)) {
        int port = 0;
        listener_ = test::listeningOnLoopback(&port);
        url_ = "rfc2217://127.0.0.1:" + std::to_string(port);
        thread_ = std::thread([this] {
            peer_ = ::accept(listener_, nullptr, nullptr);
            const auto be = [](std::uint32_t v) {
                return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                                   static_cast<char>(v >> 8), static_cast<char>(v)};
            };
            send("\xFF\xFD\x00\xFF\xFB\x00\xFF\xFD\x2C"s + stale_ + sub(101, be(baud_)) +
                 sub(102, "\x08") + sub(103, "\x01") + sub(104, "\x01") + sub(105, "\x03"));
        });
    }
    ~ScriptedServer() {
        if (thread_.joinable())
            thread_.join();
        ::close(peer_);
        ::close(listener_);
    }

    const std::string& url() const { return url_; }
    // A COM port option subnegotiation from the server.
    static std::string sub(int code, const std::string& value = {}) {
        return "\xFF\xFA\x2C"s + static_cast<char>(code) + value + "\xFF\xF0"s;
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(peer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Everything the client has sent within `ms`, or until it closed the
    // connection (then `closed` is set).
    std::string readFor(int ms, bool* closed = nullptr) {
        if (thread_.joinable())
            thread_.join();
        std::string got;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{peer_, POLLIN, 0};
            if (::poll(&p, 1, 10) != 1)
                continue;
            char buf[4096];
            const ssize_t r = ::read(peer_, buf, sizeof buf);
            if (r <= 0) {
                if (closed)
                    *closed = true;
                break;
            }
            got.append(buf, static_cast<std::size_t>(r));
        }
        return got;
    }
    // Whether the client closes the connection within `ms`, after whatever
    // it sends first.
    bool closedWithin(int ms) {
        bool closed = false;
        readFor(ms, &closed);
        return closed;
    }
    void hangUp() {
        if (thread_.joinable())
            thread_.join();
        ::shutdown(peer_, SHUT_RDWR);
    }

  private:
    std::uint32_t baud_;
    std::string stale_;
    int listener_ = -1, peer_ = -1;
    std::string url_;
    std::thread thread_;
};

// The server's flow control holds our output until it resumes it, in
// order; a purge asks the server to purge what it holds from the line.
TEST(NetPortDriverTelnetTest, OutputWaitsWhileTheServerSuspendsIt) {
    ScriptedServer server;
    Received rx;
    auto port = openUrl(server.url(), rx);
    ASSERT_NE(port, nullptr);
    server.readFor(100);  // the opening and the line's settings

    server.send(ScriptedServer::sub(108) + "OK\r\n");
    rx.waitFor("OK\r\n");
    port->write("ATI3\r");
    port->write("AT\r");
    EXPECT_EQ(server.readFor(300), "");
    EXPECT_GT(port->outQueue(), 0);

    server.send(ScriptedServer::sub(109));
    EXPECT_EQ(server.readFor(300), "ATI3\rAT\r");
    port->purgeRx();
    EXPECT_EQ(server.readFor(300), ScriptedServer::sub(12, "\x01"));
    EXPECT_FALSE(port->hungUp());
}

// What the server's line held before it was ready is not this session's,
// as at a local port's open; what comes after is.
TEST(NetPortDriverTelnetTest, BytesBeforeTheLineIsReadyAreDropped) {
    ScriptedServer server(115200, "OK\r\n");
    Received rx;
    auto port = openUrl(server.url(), rx);
    ASSERT_NE(port, nullptr);
    server.readFor(100);
    server.send("fresh\r\n");
    EXPECT_EQ(rx.waitFor("fresh\r\n"), "fresh\r\n");
}

// A server that confirms another line than asked is refused at the open.
TEST(NetPortDriverTelnetTest, ALineSetOtherwiseFailsTheOpen) {
    ScriptedServer server(9600);
    Received rx;
    OpenFailure why;
    CapturedStderr err;
    EXPECT_EQ(openUrl(server.url(), rx, &why), nullptr);
    EXPECT_EQ(why.detail, "the server set the baud rate to 9600, not 115200");
}

// A network port as QtPorts hands it out: one connection serves every
// open of its URL (the server here takes a single client and never a
// second), each open a fresh session: what came while it was closed, and
// before it opened again, is dropped. The connection ends with the QtPorts.
TEST(NetPortDriverKeptConnection, OneConnectionServesEveryOpenOfItsUrl) {
    ScriptedServer server;
    VirtualLoop loop;
    PortMap map;
    map.ports[1] = PortTarget{PortTarget::Kind::Net, {}, {}, {}, *parsePortUrl(server.url())};
    auto ports = std::make_unique<QtPorts>(loop, map);
    CapturedStderr err;
    for (int open = 1; open <= 3; ++open) {
        SCOPED_TRACE(open);
        Received rx;
        auto port = ports->open(1, rx.sink());
        ASSERT_NE(port, nullptr) << "a second connection is never answered";
        port->write("ATI" + std::to_string(open) + "\r");
        EXPECT_TRUE(server.readFor(200).ends_with("ATI" + std::to_string(open) + "\r"));
        server.send("OK " + std::to_string(open) + "\r\n");
        EXPECT_EQ(rx.waitFor("\r\n"), "OK " + std::to_string(open) + "\r\n");
        port.reset();
        server.send("late\r\n");
        std::this_thread::sleep_for(100ms);  // read while closed, or at the next open
    }
    EXPECT_FALSE(server.closedWithin(100));
    ports.reset();
    EXPECT_TRUE(server.closedWithin(2000));
    EXPECT_EQ(err.text(), "");
}

// A connection is kept only fit to go on, and not for long: output the
// server holds back, or a server that has gone, closes it at the close; a
// server that goes while it is kept fails the next open's reuse, silently
// (nobody has the port open); a kept one closes itself when idle.
TEST(NetPortDriverKeptConnection, AConnectionIsKeptOnlyFitToGoOn) {
    CapturedStderr err;
    {
        ScriptedServer server;
        Received rx;
        auto port = openUrl(server.url(), rx);
        ASSERT_NE(port, nullptr);
        server.send(ScriptedServer::sub(108) + "x");  // suspended
        rx.waitFor("x");
        server.readFor(100);  // the opening and the line's settings
        port->write("ATI3\r");
        EXPECT_FALSE(port->park(5000)) << "its output was held";
        port.reset();
        bool closed = false;
        EXPECT_EQ(server.readFor(2000, &closed), "") << "held output is dropped";
        EXPECT_TRUE(closed);
    }
    {
        ScriptedServer server;
        Received rx;
        auto port = openUrl(server.url(), rx);
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(port->park(5000));
        server.hangUp();
        std::this_thread::sleep_for(100ms);
        Received next;
        EXPECT_FALSE(port->reuse(next.sink()));
    }
    {
        ScriptedServer server;
        Received rx;
        auto port = openUrl(server.url(), rx);
        ASSERT_NE(port, nullptr);
        ASSERT_TRUE(port->park(100));
        EXPECT_TRUE(server.closedWithin(2000)) << "idle";
        Received next;
        EXPECT_FALSE(port->reuse(next.sink()));
    }
    EXPECT_EQ(err.text(), "");
}

}  // namespace
}  // namespace isdnta::qt
