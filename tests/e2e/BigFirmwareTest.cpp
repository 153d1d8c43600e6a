// A large firmware file on adapters whose line takes 11,520 B/s (115200
// baud), the real binary's `upgrade` on four at once: one on a pseudo-
// terminal, one behind a real ser2net's RFC 2217 accepter, one behind its
// raw TCP accepter on 127.0.0.1 and one on a pseudo-terminal socat provides
// in front of the adapter's. The file is srec_cat's own, with its default
// 32 data bytes a record and LF line ends, in S3 records (78 characters a
// line) as for a processor with 32-bit addresses: some 56 s of wire time,
// paced by the wire rather than by the pauses between lines, so whatever the
// ports' buffers hold when the last line is handed over is still to cross
// when the step after the transfer starts waiting. The adapter writes its
// image on the termination record, the step after still waiting for its
// answer: the run stops there (a run's whole end is ShellTest's
// UpgradesEveryAdapterInParallel). In real time (some 75 s); no duration is
// asserted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Ser2net.h"
#include "support/ShellUpgrade.h"
#include "support/SocatPty.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;

constexpr std::size_t kImageBytes = 256 * 1024;
constexpr long kLineBytesPerSecond = 11520;  // 115200 baud, 10 bits a byte
// The wait a step allows after the transfer; a backlog longer than this
// fails an upgrade that cannot see it.
constexpr double kStepWaitSeconds = 12;
constexpr auto kRunLimit = 360s;

class BigFirmwareTest : public ScratchDirTest {
  protected:
    // An adapter reading at the line rate, writing what it was sent to
    // <link>.img.
    std::string startSim(const std::string& name) {
        const std::string link = dir_ + "/" + name;
        sims_.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{ISDNTA_SIM_BIN, "--link", link, "--image", link + ".img",
                                     "--baud", "115200", "--new-version", "ISDN TA big 2.00"},
            ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}}));
        EXPECT_TRUE(sims_.back()->readLine(20s).has_value()) << link << " did not start";
        return link;
    }

    std::vector<std::unique_ptr<ChildProcess>> sims_;
};

TEST_F(BigFirmwareTest, AWirePacedFileUpgradesExactlyOnEveryKindOfPort) {
    if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
    const std::vector<std::uint8_t> data = testImage(kImageBytes);
    const std::string image(data.begin(), data.end());
    const std::string bin = dir_ + "/image.bin", fw = dir_ + "/fw.s37";
    std::ofstream(bin, std::ios::binary).write(image.data(), std::streamsize(image.size()));
    ASSERT_EQ(std::system(("srec_cat " + bin + " -binary -o " + fw +
                           " -motorola -address-length=4 -execution-start-address=0")
                              .c_str()),
              0);

    // The file is what it should be: every data record 32 bytes in a line of
    // 78, and more wire time than the step's wait by far (each line goes with
    // a CR).
    std::istringstream file(fileText(fw));
    std::size_t lines = 0, records = 0, wireBytes = 0;
    for (std::string line; std::getline(file, line); ++lines) {
        wireBytes += line.size() + 1;
        records += line.starts_with("S325") && line.size() == 78;
    }
    ASSERT_EQ(records, kImageBytes / 32);
    ASSERT_EQ(lines, records + 3);  // S0, the data, S5, S7
    ASSERT_GT(double(wireBytes) / kLineBytesPerSecond, 4 * kStepWaitSeconds);

    const std::string local = startSim("ta1");
    const Ser2net server(
        dir_, {{Ser2net::Kind::Rfc2217, startSim("ta2")}, {Ser2net::Kind::Tcp, startSim("ta3")}});
    if (!server.installed())
        GTEST_SKIP() << "ser2net is not installed";
    const SocatPty socat(dir_ + "/ttyV0", startSim("ta4"));
    if (!socat.installed())
        GTEST_SKIP() << "socat is not installed (Debian package socat)";
    ASSERT_TRUE(socat.ready()) << "socat made no " << dir_ << "/ttyV0";
    const std::vector<std::string> ports = {"COM1", server.urls()[0], server.urls()[1],
                                            dir_ + "/ttyV0"};

    std::vector<std::pair<std::string, std::string>> images;
    for (std::size_t n = 0; n < ports.size(); ++n)
        images.emplace_back(dir_ + "/ta" + std::to_string(n + 1) + ".img", image);
    upgradeUntilImages(dir_, local, ports, fw, images, kRunLimit);
}

}  // namespace
}  // namespace isdnta::test
