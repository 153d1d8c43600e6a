// The settings file as QSettings reads it, with the environment over it: what
// each port becomes, and each value the file cannot give named exactly once.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/VirtualLoop.h"
#include "ports/QtPorts.h"
#include "ports/UserSettings.h"
#include "qt/App.h"
#include "support/ScratchDir.h"

namespace isdnta::qt {
namespace {

// One row drives one run: text becomes the settings file, env answers the variable lookups, and
// expected is compared as a whole map, so a port missing from it must be missing from the result
// too.
struct FileCase {
    const char* name;
    const char* text;                        // the file; nullptr: no file
    // An entry with "" is not the same as no entry: ISDNTA_COM3="" leaves COM3 unused although the
    // file gives it /dev/ttyS4.
    std::map<std::string, std::string> env;  // besides HOME
    std::map<int, std::string> expected;     // COMn -> describeTarget
    std::vector<std::string> named;          // each in exactly one message
    // nullptr: no log file expected. Otherwise the first four characters stand for the scratch
    // folder, so the value has to start with HOME.
    const char* logFile = nullptr;
};

// The one device found, /dev/ttyUSB0, goes to the lowest port that neither the file nor the
// environment mentions. An empty or unusable value still counts as a mention: in the first row
// COM1 is taken and COM2 gets the device; with COM2=sim,bogus COM2 stays unused and COM3 gets it.
const FileCase kFileCases[] = {
    {"ValuesAsTheEnvironmentTakesThem",
     "[ports]\nCOM1=/dev/ttyS3\nCOM3=sim,delay=50\ncom4=\"sim,silent\"\nCOM5=\n",
     {},
     {{1, "/dev/ttyS3"}, {2, "/dev/ttyUSB0"}, {3, "sim,delay=50"}, {4, "sim,silent"}},
     {}},
    {"EnvironmentWinsValueByValue",
     "[ports]\nCOM1=/dev/ttyS3\nCOM2=sim\nCOM3=/dev/ttyS4\n",
     {{"ISDNTA_COM1", "sim,other"}, {"ISDNTA_COM3", ""}},
     {{1, "sim,other"}, {2, "sim"}, {4, "/dev/ttyUSB0"}},
     {}},
    {"BadValuesAreNamedOnceAndTheRestWorks",
     "[ports]\nCOM1=/dev/ttyS3\nCOM2=sim,bogus\nCOM6=@ByteArray(xy)\nCOM7=a\\tb\nCOM9=/dev/ttyS1\n",
     {},
     {{1, "/dev/ttyS3"}, {3, "/dev/ttyUSB0"}},
     {"[ports] COM2=sim,bogus", "[ports] COM6=xy", "[ports] COM7=a\tb", "[ports] COM9=/dev/ttyS1"}},
    {"ABadFileValueUnderTheEnvironmentIsNotUsed",
     "[ports]\nCOM2=sim,bogus\n",
     {{"ISDNTA_COM2", "/dev/ttyS2"}},
     {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyS2"}},
     {}},
    {"NoFileIsNoError", nullptr, {}, {{1, "/dev/ttyUSB0"}}, {}},
    {"LogFileFromHome",
     "[log]\nfile=~/logs/isdnta.log\n",
     {},
     {{1, "/dev/ttyUSB0"}},
     {},
     "HOME/logs/isdnta.log"},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

// ScratchDirTest already brings the GoogleTest base class, so only the parameter interface is
// added; TestWithParam would bring in a second one.
class UserSettingsFileTest : public test::ScratchDirTest,
                             public ::testing::WithParamInterface<FileCase> {
  protected:
    UserSettingsFileTest() : ScratchDirTest("settings") {}
};

TEST_P(UserSettingsFileTest, MapsAndNamesWhatItCannotUse) {
    const FileCase& c = GetParam();
    std::map<std::string, std::string> env = c.env;
    env["HOME"] = dir_;
    // Looks only in the map, so variables of the real environment can't change the result. It
    // holds env by reference and must not outlive it.
    const EnvLookup lookup = [&](const std::string& n) -> std::optional<std::string> {
        auto it = env.find(n);
        return it == env.end() ? std::nullopt : std::optional(it->second);
    };
    const std::string path = userSettingsPath(lookup);
    // An ASSERT, as the file is written to this path next: a wrong one ends the test before
    // anything is created there.
    ASSERT_EQ(path, dir_ + "/.config/isdnta/isdnta.conf");
    if (c.text) {
        std::filesystem::create_directories(dir_ + "/.config/isdnta");
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // it is read.
        std::ofstream(path) << c.text;
    }

    const UserSettings s = readUserSettings(path, lookup);
    const PortMap m = mapPorts(lookup, s, [] {
        return std::vector<SerialDevice>{{"/dev/ttyUSB0", {}}};
    });

    std::map<int, std::string> got;
    for (const auto& [n, t] : m.ports)
        got[n] = describeTarget(t);
    EXPECT_EQ(got, c.expected);

    // Reading and mapping each report errors of their own; joined, they are checked without fixing
    // which of the two finds a bad value.
    std::vector<std::string> messages = s.errors;
    messages.insert(messages.end(), m.errors.begin(), m.errors.end());
    std::string all;
    for (const auto& e : messages) {
        // rfind from position 0 matches only at the start of the message.
        EXPECT_EQ(e.rfind(path + ": ", 0), 0u) << "names the file: " << e;
        all += e + "\n";
    }
    // Catches a message that no row entry asks for, which the count per entry below would miss.
    EXPECT_EQ(messages.size(), c.named.size()) << all;
    for (const std::string& w : c.named) {
        int count = 0;
        for (const auto& e : messages)
            count += e.find(w) != std::string::npos;
        EXPECT_EQ(count, 1) << w << " in\n" << all;
    }
    if (c.logFile) {
        std::string want = c.logFile;
        // HOME/logs/isdnta.log becomes dir_ + "/logs/isdnta.log", what ~ in the file has to expand
        // to.
        want.replace(0, 4, dir_);
        EXPECT_EQ(s.logFile, want);
    } else {
        EXPECT_EQ(s.logFile, std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, UserSettingsFileTest, ::testing::ValuesIn(kFileCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(UserSettingsPath, FollowsXdgConfigHomeWhenAbsolute) {
    const auto at = [](std::map<std::string, std::string> env) {
        return userSettingsPath([env](const std::string& n) -> std::optional<std::string> {
            auto it = env.find(n);
            return it == env.end() ? std::nullopt : std::optional(it->second);
        });
    };
    EXPECT_EQ(at({{"HOME", "/home/t"}}), "/home/t/.config/isdnta/isdnta.conf");
    EXPECT_EQ(at({{"HOME", "/home/t"}, {"XDG_CONFIG_HOME", "/cfg"}}), "/cfg/isdnta/isdnta.conf");
    // A relative value is passed over, and the path falls back to HOME.
    EXPECT_EQ(at({{"HOME", "/home/t"}, {"XDG_CONFIG_HOME", "cfg"}}),
              "/home/t/.config/isdnta/isdnta.conf");
    // With neither variable the path is empty, not one relative to the working folder.
    EXPECT_EQ(at({}), "");
}

// ISDNTA_LOG set, even empty, wins over the file's [log] file.
TEST(UserSettingsSessionLogPath, EnvironmentOverTheFile) {
    struct Case {
        std::optional<std::string> env, file, expected;
    };
    // nullopt is unset and "" is set but empty; the last row needs the two kept apart, as it turns
    // the log off despite the file.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt},
        {std::nullopt, "/var/tmp/f.log", "/var/tmp/f.log"},
        {"/tmp/e.log", "/var/tmp/f.log", "/tmp/e.log"},
        {"", "/var/tmp/f.log", std::nullopt},
    };
    for (const Case& c : cases) {
        UserSettings s;
        s.logFile = c.file;
        EXPECT_EQ(
            sessionLogPath(
                [&](const std::string& n) { return n == "ISDNTA_LOG" ? c.env : std::nullopt; }, s),
            c.expected)
            << c.env.value_or("(unset)") << " / " << c.file.value_or("(unset)");
    }
}

// What the form's port hint is made of (its words: tests/scenario/ScanTest.cpp).
TEST(UserSettingsPortHint, EachPortTellsItsDevice) {
    PortMap m;
    m.ports[1] = {PortTarget::Kind::Device, "/dev/ttyS0", {}, {}, {}};
    m.ports[3] = {PortTarget::Kind::Device, "/dev/serial/by-id/usb-FTDI_TA-if00-port0", {}, {}, {}};
    m.ports[8] = {PortTarget::Kind::Sim, {}, {}, "sim,delay=50", {}};
    VirtualLoop loop;
    const QtPorts ports(loop, m);
    std::vector<std::string> got;
    // Ports count from 1, so COMn ends up at index n - 1 of got.
    for (int n = 1; n <= kPortCount; ++n) {
        const PortInfo p = ports.portInfo(n);
        const char* kind = p.kind == PortInfo::Kind::Device     ? "device "
                           : p.kind == PortInfo::Kind::Emulated ? "emulated "
                                                                : "none";
        // The name is appended for an unused port too, so "none" also checks that its name is
        // empty.
        got.push_back(kind + p.name);
    }
    EXPECT_EQ(got,
              (std::vector<std::string>{"device /dev/ttyS0", "none",
                                        "device /dev/serial/by-id/usb-FTDI_TA-if00-port0", "none",
                                        "none", "none", "none", "emulated sim,delay=50"}));
}

}  // namespace
}  // namespace isdnta::qt
