// The shell commands through the RFC 2217 servers people run besides
// ser2net, each in front of an isdnta-sim on a pseudo-terminal on
// 127.0.0.1: sredird as inetd runs it (a process per connection) and
// pyserial's example server (one client at a time, slow to take the next).
// The real binary, in real time (an upgrade follows the window's script:
// about 70 s); no duration is asserted.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/ChildProcess.h"
#include "support/FileText.h"
#include "support/PyserialServer.h"
#include "support/SRecords.h"
#include "support/ScratchDir.h"
#include "support/Sredird.h"

namespace isdnta::test {
namespace {

using namespace std::chrono_literals;

const std::string kOld = "ISDN TA server 1.00";
const std::string kNew = "ISDN TA server 2.00";

class TerminalServersTest : public ScratchDirTest {
  protected:
    // An emulated adapter keeping its settings in <dir>/ta.conf and writing
    // the image it was sent to <dir>/ta.img; the pseudo-terminal's device.
    std::string startSim() {
        const std::string link = dir_ + "/ta";
        sim_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{ISDNTA_SIM_BIN, "--link", link, "--image", link + ".img",
                                     "--settings", link + ".conf", "--version", kOld,
                                     "--new-version", kNew},
            ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}});
        EXPECT_TRUE(sim_->readLine(20s).has_value()) << "the adapter did not start";
        return std::filesystem::canonical(link).string();
    }

    // isdnta with these arguments and --json, until it ends: its exit
    // status, with its events in out() and its standard error in err().
    std::optional<int> run(std::vector<std::string> args) {
        args.insert(args.begin() + (args[0] == "settings" ? 2 : 1), "--json");
        std::vector<std::string> argv{"/bin/sh",
                                      "-c",
                                      "out=$0; err=$1; shift; exec \"$@\" "
                                      ">\"$out\" 2>\"$err\"",
                                      dir_ + "/out",
                                      dir_ + "/err",
                                      ISDNTA_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::EnvChanges env{{"XDG_CONFIG_HOME", dir_ + "/config"},
                                     {"XDG_STATE_HOME", dir_ + "/state"}};
        // No COM port stands for a device of the machine's.
        for (int n = 1; n <= 8; ++n)
            env.emplace_back("ISDNTA_COM" + std::to_string(n), "");
        ChildProcess app(argv, env, ChildProcess::Options{false, dir_});
        return app.waitExit(240s);
    }
    std::string out() const { return fileText(dir_ + "/out"); }
    std::string err() const { return fileText(dir_ + "/err"); }

    // A field of the run's result event.
    std::string result(const char* field = "result") const {
        std::istringstream in(out());
        for (std::string line; std::getline(in, line);) {
            const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            if (e.value("event").toString() == "result")
                return e.value(field).toString().toStdString();
        }
        return {};
    }

    // Scan, upgrade and settings set through `url`, each a whole command
    // that ends done; `connections` tells how many clients the server has
    // taken, `before` waits for it before each command.
    void everyCommandThrough(
        const std::string& url, const std::function<int()>& connections,
        const std::function<void()>& before = [] {}) {
        before();
        EXPECT_EQ(run({"scan", "--port", url}), 0) << out() << err();
        EXPECT_EQ(result(), "done") << out();
        EXPECT_EQ(result("old"), kOld) << out();
        EXPECT_EQ(connections(), 1);

        // A file as srec_cat writes it (32 bytes a record), ended by a
        // termination record.
        const std::vector<std::uint8_t> data = testImage(16 * 1024);
        const std::string image(data.begin(), data.end());
        std::ofstream(dir_ + "/image.bin", std::ios::binary)
            .write(image.data(), std::streamsize(image.size()));
        const std::string fw = dir_ + "/fw.s37";
        ASSERT_EQ(std::system(("srec_cat " + dir_ + "/image.bin -binary -o " + fw +
                               " -motorola -execution-start-address=0")
                                  .c_str()),
                  0);
        before();
        EXPECT_EQ(run({"upgrade", "--port", url, fw}), 0) << out() << err();
        EXPECT_EQ(result(), "done") << out();
        EXPECT_EQ(result("new"), kNew) << out();
        EXPECT_TRUE(fileText(dir_ + "/ta.img") == image) << "the image differs";
        EXPECT_EQ(connections(), 2) << "one connection for the whole upgrade";

        const std::string profile = dir_ + "/p.ini";
        std::ofstream(profile) << "[settings]\nswitch_type = 9\nspid1 = 0123\nmsn1 = 5551234\n";
        before();
        EXPECT_EQ(run({"settings", "set", "--port", url, profile}), 0) << out() << err();
        EXPECT_EQ(result(), "done") << out();
        const std::string conf = fileText(dir_ + "/ta.conf");
        EXPECT_NE(conf.find("switchtype=9"), std::string::npos) << conf;
        EXPECT_NE(conf.find("spid0=0123"), std::string::npos) << conf;
        EXPECT_NE(conf.find("zi0=5551234"), std::string::npos) << conf;
        EXPECT_EQ(connections(), 3);
    }

    void SetUp() override {
        ScratchDirTest::SetUp();
        if (std::system("command -v srec_cat >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "srec_cat is not installed (Debian package srecord)";
    }

    std::unique_ptr<ChildProcess> sim_;
};

// sredird confirms the baud rate in 8 bytes; each connection is a sredird
// of its own, which opens and locks the device anew.
TEST_F(TerminalServersTest, EveryCommandWorksThroughSredird) {
    const Sredird server(dir_, startSim());
    if (!server.installed())
        GTEST_SKIP() << "sredird or socat is not installed (Debian packages sredird, socat)";
    everyCommandThrough(server.url(), [&] { return server.connections(); });
}

// The server takes the next client only once its reader's 3 s time-out has
// let the last one go: each command holds one connection throughout, and
// starts once the server is free.
TEST_F(TerminalServersTest, EveryCommandWorksThroughPyserialsServer) {
    const PyserialServer server(dir_, startSim());
    if (!server.installed())
        GTEST_SKIP() << "pyserial's RFC 2217 server is not installed (Debian package "
                        "python3-serial)";
    everyCommandThrough(
        server.url(), [&] { return server.connections(); },
        [&] {
            const auto end = std::chrono::steady_clock::now() + 20s;
            while (!server.idle() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(20ms);
        });
}

}  // namespace
}  // namespace isdnta::test
