// A line that chatters during the transfer: isdnta-sim's flood knob sends
// 1 MB/s of bytes from firmware line 10 to the termination record, without
// line ends or in lines. The real binary's `upgrade` on three such adapters
// at once: on a pseudo-terminal, behind a real ser2net's RFC 2217 accepter
// and behind its raw TCP one, on 127.0.0.1, with a file as srec_cat writes
// it. Every image must arrive exact; and where the adapter says ERROR into
// the flood, the transfer must stop there. In real time (some 20 s); the
// pace is measured by the bench (Transfer/flood), no duration is asserted.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Ser2net.h"
#include "support/ShellUpgrade.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;

constexpr auto kRunLimit = 240s;
const std::string kNew = "ISDN TA flood 2.00";

class FloodTest : public ScratchDirTest {
  protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        fw_ = dir_ + "/fw.s37";
        if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
        const std::vector<std::uint8_t> data = testImage(16 * 1024);
        image_.assign(data.begin(), data.end());
        std::ofstream(dir_ + "/image.bin", std::ios::binary)
            .write(image_.data(), std::streamsize(image_.size()));
        ASSERT_EQ(std::system(("srec_cat " + dir_ + "/image.bin -binary -o " + fw_ +
                               " -motorola -execution-start-address=0")
                                  .c_str()),
                  0);
    }

    // An adapter with these knobs, writing what it was sent to <link>.img.
    std::string startSim(const std::string& name, const std::string& knobs) {
        const std::string link = dir_ + "/" + name;
        sims_.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{ISDNTA_SIM_BIN, "--link", link, "--image", link + ".img",
                                     "--new-version", kNew, "--knobs", knobs},
            ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}}));
        EXPECT_TRUE(sims_.back()->readLine(20s).has_value()) << link << " did not start";
        return link;
    }

    // `upgrade --json` on these ports at once (COM1 the local adapter): its
    // exit status, and each port's result event.
    std::optional<int> upgrade(const std::string& local, const std::vector<std::string>& ports) {
        const auto rc = shellUpgrade(dir_, local, ports, fw_, kRunLimit);
        results_ = resultEvents(dir_);
        return rc;
    }
    std::string field(const std::string& port, const char* name) const {
        const auto r = results_.find(port);
        return r == results_.end() ? std::string() : r->second.value(name).toString().toStdString();
    }

    std::string image_;
    std::string fw_;
    std::vector<std::unique_ptr<ChildProcess>> sims_;
    std::map<std::string, QJsonObject> results_;
};

// The flood ends with the termination record, so the run stops once every
// image is in: the rest of a run after a flood is FloodPacingTest's, in
// virtual time, to the millisecond.
TEST_F(FloodTest, EveryUpgradeIsExactThroughAFlood) {
    const std::string local = startSim("ta1", "flood=10");
    const Ser2net server(dir_, {{Ser2net::Kind::Rfc2217, startSim("ta2", "flood=10")},
                                {Ser2net::Kind::Tcp, startSim("ta3", "flood=10,floodends")}});
    if (!server.installed())
        GTEST_SKIP() << "ser2net is not installed";
    const std::vector<std::string> ports = {"COM1", server.urls()[0], server.urls()[1]};
    std::vector<std::pair<std::string, std::string>> images;
    for (std::size_t n = 0; n < ports.size(); ++n)
        images.emplace_back(dir_ + "/ta" + std::to_string(n + 1) + ".img", image_);
    upgradeUntilImages(dir_, local, ports, fw_, images, kRunLimit);
}

// ERROR said into the flood at line 30: the run fails with the adapter's
// word, at most a second of lines later. (ERROR inside the endless line,
// from an adapter without line ends, is AdapterAnswerTest's, in virtual
// time: such an adapter once failed its ATUPG step on a loaded 2-core
// machine, before any flood.)
TEST_F(FloodTest, AFailureInsideAFloodStopsTheTransfer) {
    const std::string local = startSim("ta1", "flood=10,errorat=30");
    const Ser2net server(dir_, {{Ser2net::Kind::Tcp, startSim("ta2", "flood=10,errorat=30")}});
    if (!server.installed())
        GTEST_SKIP() << "ser2net is not installed";
    const std::vector<std::string> ports = {"COM1", server.urls()[0]};
    EXPECT_NE(upgrade(local, ports), 0);
    for (const std::string& port : ports) {
        SCOPED_TRACE(port);
        EXPECT_EQ(field(port, "result"), "failed");
        const std::string text = field(port, "text");
        EXPECT_NE(text.find("ERROR"), std::string::npos) << text;
        // "at line N/517": lines of 74 bytes go 6.5 ms apart.
        const std::size_t at = text.find("reported a failure at line ");
        ASSERT_NE(at, std::string::npos) << text;
        const int line = std::atoi(text.c_str() + at + 27);
        EXPECT_GE(line, 30) << text;
        EXPECT_LE(line, 30 + 1000 / 6) << text;
    }
}

}  // namespace
}  // namespace isdnta::test
