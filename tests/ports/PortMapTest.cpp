// COM<n> mapping from the environment and the machine's devices, and the
// emulated ports QtPorts builds from it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/VirtualLoop.h"
#include "qt/QtPorts.h"

namespace isdnta::qt {
namespace {

// "dev:PATH" or "sim:MODE/DELAY/CHUNK" per COM number.
std::map<int, std::string> describe(const PortMap& m) {
    std::map<int, std::string> out;
    for (const auto& [n, t] : m.ports) {
        if (t.kind == PortTarget::Kind::Device) {
            out[n] = "dev:" + t.device;
        } else {
            const char* mode = t.knobs.mode == sim::AdapterOptions::Mode::Silent        ? "silent"
                               : t.knobs.mode == sim::AdapterOptions::Mode::OtherDevice ? "other"
                                                                                        : "adapter";
            out[n] = std::string("sim:") + mode + "/" + std::to_string(t.knobs.replyDelay) + "/" +
                     std::to_string(t.knobs.chunk);
        }
    }
    return out;
}

struct MapCase {
    const char* name;
    std::map<std::string, std::string> env;  // absent variables are unset
    std::vector<std::string> devices;
    std::map<int, std::string> expected;
    std::vector<std::string> errorWords;  // each must occur in one error
};

const MapCase kMapCases[] = {
    {"UsbFirstThenAcmThenLegacy",
     {},
     {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB1", "/dev/ttyACM0", "/dev/ttyUSB0"},
     {{1, "dev:/dev/ttyUSB0"},
      {2, "dev:/dev/ttyUSB1"},
      {3, "dev:/dev/ttyACM0"},
      {4, "dev:/dev/ttyS0"},
      {5, "dev:/dev/ttyS1"}},
     {}},
    {"NumbersInNumericOrder",
     {},
     {"/dev/ttyUSB10", "/dev/ttyS10", "/dev/ttyUSB2", "/dev/ttyS9"},
     {{1, "dev:/dev/ttyUSB2"},
      {2, "dev:/dev/ttyUSB10"},
      {3, "dev:/dev/ttyS9"},
      {4, "dev:/dev/ttyS10"}},
     {}},
    {"OnlyEightPorts",
     {},
     {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3", "/dev/ttyS4", "/dev/ttyS5",
      "/dev/ttyS6", "/dev/ttyS7", "/dev/ttyS8"},
     {{1, "dev:/dev/ttyS0"},
      {2, "dev:/dev/ttyS1"},
      {3, "dev:/dev/ttyS2"},
      {4, "dev:/dev/ttyS3"},
      {5, "dev:/dev/ttyS4"},
      {6, "dev:/dev/ttyS5"},
      {7, "dev:/dev/ttyS6"},
      {8, "dev:/dev/ttyS7"}},
     {}},
    {"OtherKindsOfDeviceLeftOut",
     {},
     {"/dev/ttyAMA0", "/dev/ttyUSB", "/dev/ttyUSBx1", "/dev/rfcomm0", "/dev/ttyACM3"},
     {{1, "dev:/dev/ttyACM3"}},
     {}},
    {"EmptyMeansNoPortAndUnsetTakeTheRestInOrder",
     {{"ISDNTA_COM1", ""}, {"ISDNTA_COM2", "/dev/ttyUSB0"}, {"ISDNTA_COM4", ""}},
     {"/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0"},
     {{2, "dev:/dev/ttyUSB0"}, {3, "dev:/dev/ttyUSB1"}, {5, "dev:/dev/ttyS0"}},
     {}},
    {"BareNameCountsAsItsDevice",
     {{"ISDNTA_COM8", "ttyUSB0"}},
     {"/dev/ttyUSB0", "/dev/ttyUSB1"},
     {{1, "dev:/dev/ttyUSB1"}, {8, "dev:ttyUSB0"}},
     {}},
    {"AllEmptyGivesNothing",
     {{"ISDNTA_COM1", ""},
      {"ISDNTA_COM2", ""},
      {"ISDNTA_COM3", ""},
      {"ISDNTA_COM4", ""},
      {"ISDNTA_COM5", ""},
      {"ISDNTA_COM6", ""},
      {"ISDNTA_COM7", ""},
      {"ISDNTA_COM8", ""}},
     {"/dev/ttyUSB0"},
     {},
     {}},
    {"EmulatedPortsWithKnobs",
     {{"ISDNTA_COM1", "sim,silent"},
      {"ISDNTA_COM2", "sim,delay=50,chunk=1"},
      {"ISDNTA_COM3", "sim"},
      {"ISDNTA_COM4", "simple"}},
     {"/dev/ttyS0"},
     {{1, "sim:silent/20/0"},
      {2, "sim:adapter/50/1"},
      {3, "sim:adapter/20/0"},
      {4, "dev:simple"},
      {5, "dev:/dev/ttyS0"}},
     {}},
    {"BadKnobLeavesThePortOut",
     {{"ISDNTA_COM1", "sim,bogus"}, {"ISDNTA_COM2", "sim,delay=soon"}},
     {"/dev/ttyUSB0"},
     {{3, "dev:/dev/ttyUSB0"}},
     {"COM1", "bogus", "COM2", "delay=soon"}},
};

void PrintTo(const MapCase& c, std::ostream* os) {
    *os << c.name;
}

class PortMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(PortMapTest, Maps) {
    const MapCase& c = GetParam();
    const PortMap m = mapPorts(
        [&](const std::string& name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            if (it == c.env.end())
                return std::nullopt;
            return it->second;
        },
        [&] { return c.devices; });
    EXPECT_EQ(describe(m), c.expected);
    std::string errors;
    for (const auto& e : m.errors)
        errors += e + "\n";
    EXPECT_EQ(m.errors.empty(), c.errorWords.empty()) << errors;
    for (const std::string& w : c.errorWords)
        EXPECT_NE(errors.find(w), std::string::npos) << w;
}

INSTANTIATE_TEST_SUITE_P(Table, PortMapTest, ::testing::ValuesIn(kMapCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The emulated adapter behind ISDNTA_COM<n>=sim runs on the form's loop with
// the knobs given, and keeps its state from one open to the next.
TEST(QtPortsSim, KnobsApplyAndStateSurvivesReopen) {
    VirtualLoop loop;
    auto ports = makePorts(
        loop,
        [](const std::string& name) -> std::optional<std::string> {
            if (name == "ISDNTA_COM2")
                return "sim,delay=50";
            return std::string();
        },
        [] { return std::vector<std::string>{}; });

    std::string got;
    auto sink = [&](std::string b) { got += b; };
    EXPECT_EQ(ports->open(1, sink), nullptr);

    auto conn = ports->open(2, sink);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(ports->open(2, sink), nullptr) << "a held port opens only once";
    conn->write("ATE0\r");
    loop.runFor(49);
    EXPECT_EQ(got, "");
    loop.runFor(1);
    EXPECT_EQ(got, "ATE0\r\r\nOK\r\n");

    conn.reset();
    got.clear();
    conn = ports->open(2, sink);
    ASSERT_NE(conn, nullptr);
    conn->write("ATI3\r");
    loop.runFor(50);
    EXPECT_EQ(got, "\r\nISDN TA V2.23 (emulated)\r\n\r\nOK\r\n") << "echo stays off";
}

}  // namespace
}  // namespace isdnta::qt
