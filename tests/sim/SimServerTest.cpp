// isdnta-sim on a pseudo-terminal, driven as the host drives it through an
// upgrade: real time, bounded waits for an outcome, no duration asserted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/DeviceCheck.h"
#include "support/ChildProcess.h"
#include "support/SRecords.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kWait = 20s;

// The firmware file as the host sends it: each line ended by one CR.
std::string sentFile(const std::vector<std::uint8_t>& image) {
    std::string out;
    for (char c : srecordFile(image))
        if (c != '\n')
            out += c;
    return out;
}

class SimServer : public testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/isdnta-sim-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        if (fd_ >= 0)
            ::close(fd_);
        sim_.reset();
        std::filesystem::remove_all(dir_);
    }

    void start(std::vector<std::string> args) {
        args.insert(args.begin(), {ISDNTA_SIM_BIN, "--log", path("commands.log")});
        sim_ = std::make_unique<ChildProcess>(args, ChildProcess::EnvChanges{},
                                              ChildProcess::Options{true, {}});
        const auto device = sim_->readLine(kWait);
        ASSERT_TRUE(device.has_value()) << "isdnta-sim did not start";
        device_ = *device;
        fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd_, 0);
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }

    void send(const std::string& bytes) {
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
            ASSERT_GT(n, 0);
            at += static_cast<std::size_t>(n);
        }
    }
    // Reads until the text received contains `what`; returns all received.
    std::string waitFor(const std::string& what) {
        const auto end = std::chrono::steady_clock::now() + kWait;
        while (received_.find(what) == std::string::npos &&
               std::chrono::steady_clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) == 1 && (p.revents & POLLIN)) {
                char buf[512];
                const ssize_t n = ::read(fd_, buf, sizeof buf);
                if (n > 0)
                    received_.append(buf, static_cast<std::size_t>(n));
            }
        }
        return received_;
    }
    std::vector<std::string> fileLines(const std::string& name) const {
        std::ifstream in(path(name));
        std::vector<std::string> out;
        for (std::string l; std::getline(in, l);)
            out.push_back(l);
        return out;
    }

    std::string dir_;
    std::unique_ptr<ChildProcess> sim_;
    std::string device_;
    int fd_ = -1;
    std::string received_;
};

// Read at the line rate and held off every two lines, every byte still
// arrives in order: the image written is the one sent.
TEST_F(SimServer, TakesAPacedUpgradeAndWritesTheImage) {
    const auto image = testImage(300);
    start({"--dollar", "--baud", "115200", "--hold", "2/20", "--image", path("image.bin"),
           "--new-version", "ISDN TA new"});
    send("ATUPG\r");
    ASSERT_NE(waitFor("$\r\n").find("starts:"), std::string::npos);
    send(sentFile(image));
    EXPECT_NE(waitFor("<Y/N>").find("Programming done"), std::string::npos);
    send("N\rATI0\r");
    EXPECT_NE(waitFor("ISDN TA new\r\n\r\nOK\r\n").find("ISDN TA new"), std::string::npos);

    std::ifstream in(path("image.bin"), std::ios::binary);
    ASSERT_TRUE(in) << "no image written";
    const std::vector<std::uint8_t> got{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(got == image);
    EXPECT_EQ(fileLines("commands.log"), (std::vector<std::string>{"ATUPG", "N", "ATI0"}))
        << "firmware lines are no commands";
}

// An adapter that acknowledges and echoes every line still takes the image
// bit for bit; what it says comes in the order of the lines.
TEST_F(SimServer, TalksDuringTheTransferAndKeepsTheImage) {
    const auto image = testImage(300);
    start({"--dollar", "--baud", "115200", "--hold", "3/10", "--ack", ".", "--echofw", "--program",
           "0", "--image", path("image.bin")});
    send("ATUPG\r");
    waitFor("$\r\n");
    received_.clear();
    const std::string file = sentFile(image);
    send(file);
    std::string expected;
    for (std::size_t at = 0; at < file.size();) {
        const std::size_t end = file.find('\r', at);
        expected += file.substr(at, end - at) + "\r\n\r\n.\r\n";
        at = end + 1;
    }
    expected += "\r\nProgramming done. Another file <Y/N>?\r\n";
    EXPECT_EQ(waitFor(expected), expected);

    std::ifstream in(path("image.bin"), std::ios::binary);
    ASSERT_TRUE(in) << "no image written";
    const std::vector<std::uint8_t> got{std::istreambuf_iterator<char>(in), {}};
    EXPECT_TRUE(got == image);
}

// The verdict waits for the programming time after the termination record,
// which cannot have arrived before it was written. The sim's clock counts
// whole milliseconds, so the wait may look up to 1 ms short.
TEST_F(SimServer, AnswersTheTerminationRecordAfterTheProgrammingTime) {
    start({"--dollar", "--program", "700", "--retry"});
    send("ATUPG\r");
    waitFor("$\r\n");
    send("S1077AF00A0A0D006E\r");
    EXPECT_NE(waitFor("<Y/N>?\r\n").find("Bad record 1: checksum. Retry <Y/N>?"),
              std::string::npos);
    const auto sent = std::chrono::steady_clock::now();
    send("S9030000FC\r");
    EXPECT_NE(waitFor("bad records\r\n").find("Upgrade failed: 1 bad records"), std::string::npos);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, 699ms);
}

TEST_F(SimServer, NoImageAfterABadRecord) {
    start({"--dollar", "--image", path("image.bin")});
    send("ATUPG\r");
    waitFor("$\r\n");
    send("S1077AF00A0A0D006E\rS9030000FC\r");
    EXPECT_NE(waitFor("bad records\r\n").find("Upgrade failed: 1 bad records"), std::string::npos);
    send("AT\r");
    waitFor("AT\r\r\nOK\r\n");
    EXPECT_FALSE(std::filesystem::exists(path("image.bin")));
}

// After its lines the device is gone: the program ends and the client's end
// of the terminal hangs up.
TEST_F(SimServer, VanishesAndHangsUp) {
    start({"--dollar", "--vanish", "2"});
    send("ATUPG\r");
    waitFor("$\r\n");
    send(sentFile(testImage(100)));
    EXPECT_EQ(sim_->waitExit(kWait), 0);
    pollfd p{fd_, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 20000), 1);
    EXPECT_TRUE(p.revents & POLLHUP);
}

// AT&W0&W1 saves the stored settings; a restarted adapter comes up with them.
TEST_F(SimServer, SavesStoredSettingsAndLoadsThemAtStart) {
    start({"--settings", path("settings.txt")});
    send("ATP=12\r");
    waitFor("ATP=12\r\r\nOK\r\n");
    EXPECT_FALSE(std::filesystem::exists(path("settings.txt"))) << "saved before the store";
    send("AT&W0&W1\r");
    waitFor("AT&W0&W1\r\r\nOK\r\n");
    const auto lines = fileLines("settings.txt");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "switchtype=12"), lines.end());
    EXPECT_FALSE(std::filesystem::exists(path("settings.txt.part")));

    ::close(fd_);
    fd_ = -1;
    sim_.reset();
    received_.clear();
    start({"--settings", path("settings.txt")});
    send("ATP?\r");
    EXPECT_NE(waitFor("\r\nOK\r\n").find("P= 12:"), std::string::npos) << received_;
}

// The server keeps no end of the terminal that a client opens (it would
// count as another program using the device); clients come and go, and the
// adapter keeps its state between them.
TEST_F(SimServer, HoldsNoClientEndAndServesClientsThatComeAndGo) {
    start({});
    struct stat st;
    ASSERT_EQ(::stat(device_.c_str(), &st), 0);
    EXPECT_TRUE(deviceHolders("/proc", st.st_rdev, static_cast<int>(::getpid())).empty());

    send("ATP=12\r");
    waitFor("ATP=12\r\r\nOK\r\n");
    for (int client = 2; client <= 3; ++client) {
        ::close(fd_);
        fd_ = ::open(device_.c_str(), O_RDWR | O_NOCTTY);
        ASSERT_GE(fd_, 0);
        received_.clear();
        send("ATP?\r");
        EXPECT_NE(waitFor("\r\nOK\r\n").find("P= 12:"), std::string::npos)
            << "client " << client << ": " << received_;
    }
}

// The settings knobs' flags reach the adapter. The late answer comes after
// the reply to the command written with it, and each settings answer twice.
TEST_F(SimServer, SettingsFlagsReachTheKnobs) {
    start({"--late", "300", "--repeat", "200", "--answer", "ATP?/P=99:Unknown", "--error-for",
           "at&w", "--error-for", "ATSPID0="});
    const std::string p = "\r\nP=99:Unknown\r\n\r\nOK\r\n";
    send("ATP?\rATE1\r");
    EXPECT_EQ(waitFor(p + p), "ATP?\rATE1\r\r\nOK\r\n" + p + p);
    const std::string error = "\r\nERROR\r\n";
    for (const std::string cmd : {"AT&W0&W1\r", "ATSPID0=1\r"}) {
        received_.clear();
        send(cmd);
        EXPECT_EQ(waitFor(error + error), cmd + error + error);
    }
}

TEST(SimServerOptions, ABadSettingsFileIsRefusedWithStatusTwo) {
    char tmpl[] = "/tmp/isdnta-sim-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string file = std::string(tmpl) + "/settings.txt";
    std::ofstream(file) << "switchtype=6\ncodec=pcm\n";
    ChildProcess sim({ISDNTA_SIM_BIN, "--settings", file}, {}, {true, {}});
    EXPECT_EQ(sim.waitExit(kWait), 2);
    EXPECT_EQ(sim.readLine(1s), std::nullopt) << "no terminal offered";
    std::filesystem::remove_all(tmpl);
}

struct BadArgs {
    std::vector<std::string> args;
    std::string said;  // the first line on stderr
};

// Each refusal names the knob and its range, and offers no terminal.
TEST(SimServerOptions, BadValuesAreRefusedWithStatusTwo) {
    const std::string ms = " must be a whole number in 0..600000";
    const std::vector<BadArgs> kBad = {
        {{"--baud", "4000001"},
         "adapter option baud=4000001: baud must be a whole number in 0..4000000"},
        {{"--hold", "5"},
         "adapter option hold=5: hold must be N/MS with N in 0..10000000 and MS in 0..600000"},
        {{"--hold", "5/600001"},
         "adapter option hold=5/600001: hold must be N/MS with N in 0..10000000 and MS in "
         "0..600000"},
        {{"--vanish", "-1"},
         "adapter option vanish=-1: vanish must be a whole number in 0..10000000"},
        {{"--mute", "later"},
         "adapter option mute=later: mute must be one of atupg, y, transfer, n, at, ati0, ath3, "
         "atz"},
        {{"--delay", "5,silent"}, "--delay: not a value: 5,silent"},
        {{"--image"}, "--image needs a value"},
        {{"--knobs", "sim,baud=x"},
         "adapter option baud=x: baud must be a whole number in 0..4000000"},
        {{"--delay", "-5"}, "adapter option delay=-5: delay" + ms},
        {{"--delay", "99999999999999999999"},
         "adapter option delay=99999999999999999999: delay" + ms},
        {{"--delay", "600001"}, "adapter option delay=600001: delay" + ms},
        {{"--gap", "9223372036854775807"}, "adapter option gap=9223372036854775807: gap" + ms},
        {{"--knobs", "delay=-5"}, "adapter option delay=-5: delay" + ms},
        {{"--chunk", "1e3"},
         "adapter option chunk=1e3: chunk must be a whole number in 0..10000000"},
        {{"--big-reply", "1000001"},
         "adapter option bigreply=1000001: bigreply must be a whole number in 0..1000000"},
        {{"--noise", "256"}, "adapter option noise=256: noise must be a byte in hex, 00..FF"},
        {{"--vanish-on", ""},
         "adapter option vanishon=: vanishon must be the beginning of a command, e.g. ATI3"},
        {{"--program", "600001"}, "adapter option program=600001: program" + ms},
        {{"--errorat", "0"},
         "adapter option errorat=0: errorat must be a whole number in 1..10000000"},
        {{"--ack", ""}, "adapter option ack=: ack must be some printable text, e.g. OK"},
        {{"--late", "600001"}, "adapter option late=600001: late" + ms},
        {{"--repeat", "0"}, "adapter option repeat=0: repeat must be a whole number in 1..600000"},
        {{"--error-for", "SPID0="},
         "adapter option errorfor=SPID0=: errorfor must be the beginning of a settings command, "
         "e.g. ATSPID0="},
        {{"--answer", "ATX?/1"},
         "adapter option answer=ATX?/1: answer must be CMD/TEXT with CMD one of ATP?, ATSPID0?, "
         "ATSPID1?, AT&ZI0?, AT&ZI1?, AT&ZO0?, AT&ZO1?, ATSTBY?, ATCODEC?, AT&N?, ATI5 and TEXT "
         "printable"},
        {{"--answer", "AT&ZI0?/ZI0=1,SUB="}, "--answer: not a value: AT&ZI0?/ZI0=1,SUB="},
        {{"--delay"}, "--delay needs a value"},
        {{"--delay=5"}, "unknown option: --delay=5"},
    };
    for (const BadArgs& c : kBad) {
        // Through a shell, so that stderr comes back on the captured stdout.
        std::string cmd = "exec \"$0\" \"$@\" 2>&1";
        std::vector<std::string> argv{"/bin/sh", "-c", cmd, ISDNTA_SIM_BIN};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess sim(argv, {}, {true, {}});
        EXPECT_EQ(sim.waitExit(kWait), 2) << c.args[0];
        EXPECT_EQ(sim.readLine(1s), "isdnta-sim: " + c.said) << c.args[0];
        EXPECT_EQ(sim.readLine(1s), "usage: isdnta-sim [options]") << c.args[0];
    }
}

}  // namespace
}  // namespace isdnta::test
