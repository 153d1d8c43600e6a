// The shell commands through the RFC 2217 servers people run besides
// ser2net, each in front of an isdnta-sim on a pseudo-terminal on
// 127.0.0.1: sredird as inetd runs it (a process per connection) and
// pyserial's example server (one client at a time, slow to take the next).
// The real binary, in real time (an upgrade follows the window's script:
// about 70 s); the two servers side by side, each with its own adapter and
// folder; no duration is asserted.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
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
    // A folder of its own for one server's side: its adapter's files, the
    // program's folders and output.
    std::string side(const std::string& name) {
        const std::string dir = dir_ + "/" + name;
        std::filesystem::create_directory(dir);
        return dir;
    }

    // An emulated adapter keeping its settings in <dir>/ta.conf and writing
    // the image it was sent to <dir>/ta.img; the pseudo-terminal's device.
    std::string startSim(const std::string& dir) {
        const std::string link = dir + "/ta";
        sims_.push_back(std::make_unique<ChildProcess>(
            std::vector<std::string>{ISDNTA_SIM_BIN, "--link", link, "--image", link + ".img",
                                     "--settings", link + ".conf", "--version", kOld,
                                     "--new-version", kNew},
            ChildProcess::EnvChanges{}, ChildProcess::Options{true, {}}));
        EXPECT_TRUE(sims_.back()->readLine(20s).has_value()) << "the adapter did not start";
        return std::filesystem::canonical(link).string();
    }

    // isdnta with these arguments and --json, in `dir`, until it ends: its
    // exit status, with its events in out(dir) and its standard error in
    // err(dir).
    static std::optional<int> run(const std::string& dir, std::vector<std::string> args) {
        args.insert(args.begin() + (args[0] == "settings" ? 2 : 1), "--json");
        std::vector<std::string> argv{"/bin/sh",
                                      "-c",
                                      "out=$0; err=$1; shift; exec \"$@\" "
                                      ">\"$out\" 2>\"$err\"",
                                      dir + "/out",
                                      dir + "/err",
                                      ISDNTA_BIN};
        argv.insert(argv.end(), args.begin(), args.end());
        ChildProcess::EnvChanges env{{"XDG_CONFIG_HOME", dir + "/config"},
                                     {"XDG_STATE_HOME", dir + "/state"}};
        // No COM port stands for a device of the machine's.
        for (int n = 1; n <= 8; ++n)
            env.emplace_back("ISDNTA_COM" + std::to_string(n), "");
        ChildProcess app(argv, env, ChildProcess::Options{false, dir});
        return app.waitExit(240s);
    }
    static std::string out(const std::string& dir) { return fileText(dir + "/out"); }
    static std::string err(const std::string& dir) { return fileText(dir + "/err"); }

    // A field of the run's result event.
    static std::string result(const std::string& dir, const char* field = "result") {
        std::istringstream in(out(dir));
        for (std::string line; std::getline(in, line);) {
            const QJsonObject e = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            if (e.value("event").toString() == "result")
                return e.value(field).toString().toStdString();
        }
        return {};
    }

    // Scan, upgrade and settings set through `url` from `dir`, each a whole
    // command that ends done; `connections` tells how many clients the
    // server has taken, `before` waits for it before each command.
    static void everyCommandThrough(
        const std::string& dir, const std::string& url, const std::function<int()>& connections,
        const std::function<void()>& before = [] {}) {
        SCOPED_TRACE(url);
        before();
        EXPECT_EQ(run(dir, {"scan", "--port", url}), 0) << out(dir) << err(dir);
        EXPECT_EQ(result(dir), "done") << out(dir);
        EXPECT_EQ(result(dir, "old"), kOld) << out(dir);
        EXPECT_EQ(connections(), 1);

        // A file as srec_cat writes it (32 bytes a record), ended by a
        // termination record.
        const std::vector<std::uint8_t> data = testImage(16 * 1024);
        const std::string image(data.begin(), data.end());
        std::ofstream(dir + "/image.bin", std::ios::binary)
            .write(image.data(), std::streamsize(image.size()));
        const std::string fw = dir + "/fw.s37";
        ASSERT_EQ(std::system(("srec_cat " + dir + "/image.bin -binary -o " + fw +
                               " -motorola -execution-start-address=0")
                                  .c_str()),
                  0);
        before();
        EXPECT_EQ(run(dir, {"upgrade", "--port", url, fw}), 0) << out(dir) << err(dir);
        EXPECT_EQ(result(dir), "done") << out(dir);
        EXPECT_EQ(result(dir, "new"), kNew) << out(dir);
        EXPECT_TRUE(fileText(dir + "/ta.img") == image) << "the image differs";
        EXPECT_EQ(connections(), 2) << "one connection for the whole upgrade";

        const std::string profile = dir + "/p.ini";
        std::ofstream(profile) << "[settings]\nswitch_type = 9\nspid1 = 0123\nmsn1 = 5551234\n";
        before();
        EXPECT_EQ(run(dir, {"settings", "set", "--port", url, profile}), 0) << out(dir) << err(dir);
        EXPECT_EQ(result(dir), "done") << out(dir);
        const std::string conf = fileText(dir + "/ta.conf");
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

    std::vector<std::unique_ptr<ChildProcess>> sims_;
};

// Each server on its own side, both at once (a server missing leaves the
// other's side to run alone).
// sredird confirms the baud rate in 8 bytes; each connection is a sredird
// of its own, which opens and locks the device anew.
// pyserial's server takes the next client only once its reader's 3 s
// time-out has let the last one go: each command holds one connection
// throughout, and starts once the server is free.
TEST_F(TerminalServersTest, EveryCommandWorksThroughSredirdAndPyserialsServerAtOnce) {
    const std::string sredirdSide = side("sredird"), pyserialSide = side("pyserial");
    const Sredird sredird(sredirdSide, startSim(sredirdSide));
    const PyserialServer pyserial(pyserialSide, startSim(pyserialSide));
    if (!sredird.installed() && !pyserial.installed())
        GTEST_SKIP() << "neither sredird with socat nor pyserial's RFC 2217 server is installed "
                        "(Debian packages sredird, socat, python3-serial)";
    std::vector<std::thread> sides;
    if (sredird.installed())
        sides.emplace_back([&] {
            everyCommandThrough(sredirdSide, sredird.url(), [&] { return sredird.connections(); });
        });
    else
        std::cout << "sredird or socat is not installed: pyserial's server alone\n";
    if (pyserial.installed())
        sides.emplace_back([&] {
            everyCommandThrough(
                pyserialSide, pyserial.url(), [&] { return pyserial.connections(); },
                [&] {
                    const auto end = std::chrono::steady_clock::now() + 20s;
                    while (!pyserial.idle() && std::chrono::steady_clock::now() < end)
                        std::this_thread::sleep_for(20ms);
                });
        });
    else
        std::cout << "pyserial's RFC 2217 server is not installed: sredird alone\n";
    for (std::thread& t : sides)
        t.join();
}

}  // namespace
}  // namespace isdnta::test
