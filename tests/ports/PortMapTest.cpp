// COM<n> mapping from the environment and the machine's devices, the devices
// given again at a scan, one device under many names, and the emulated ports
// QtPorts builds from it.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/VirtualLoop.h"
#include "ports/QtPorts.h"
#include "support/ScratchDir.h"

namespace isdnta::qt {
namespace {

// "dev:PATH", "net:URL" or "sim:MODE/DELAY/CHUNK" per COM number.
std::map<int, std::string> describe(const PortMap& m) {
    // A COM number the map does not hold gets no entry here, so comparing the result with an
    // expected map also catches a port that is there and should not be.
    std::map<int, std::string> out;
    for (const auto& [n, t] : m.ports) {
        if (t.kind == PortTarget::Kind::Device) {
            out[n] = "dev:" + t.device;
        } else if (t.kind == PortTarget::Kind::Net) {
            out[n] = "net:" + describeTarget(t) +
                     (t.url.kind == PortUrl::Kind::Tcp ? "/raw" : "/telnet");
        } else {
            // A mode that is neither Silent nor OtherDevice reads "adapter".
            const char* mode = t.knobs.mode == sim::AdapterOptions::Mode::Silent        ? "silent"
                               : t.knobs.mode == sim::AdapterOptions::Mode::OtherDevice ? "other"
                                                                                        : "adapter";
            // Delay and chunk are written out even when the value did not set them, which pins the
            // defaults too: plain "sim" gives "sim:adapter/20/0", and "sim,delay=50,chunk=1" gives
            // "sim:adapter/50/1".
            out[n] = std::string("sim:") + mode + "/" + std::to_string(t.knobs.replyDelay) + "/" +
                     std::to_string(t.knobs.chunk);
        }
    }
    return out;
}

// One row of the mapping table: three sources in order of precedence (environment, settings file,
// device list) and the ports and errors they must lead to. The rows are filled by position, so a
// new member belongs at the end, with a default, or the existing rows shift.
struct MapCase {
    const char* name;
    std::map<std::string, std::string> env;  // absent variables are unset
    std::vector<std::string> devices;        // "path" or "path>by-id link"
    // The whole map in describe()'s notation; a port not named here must not exist.
    std::map<int, std::string> expected;
    // Empty means that the mapping must report no error at all.
    std::vector<std::string> errorWords;   // each must occur in one error
    std::map<int, std::string> file = {};  // the settings file's [ports]
};

// Turns a row's short notation into device entries. The first '>' separates path and link; an
// entry without one gets an empty link, meaning that the device has no by-id name.
std::vector<SerialDevice> serialDevices(const std::vector<std::string>& list) {
    std::vector<SerialDevice> out;
    for (const std::string& d : list) {
        const auto cut = d.find('>');
        out.push_back(cut == std::string::npos ? SerialDevice{d, {}}
                                               : SerialDevice{d.substr(0, cut), d.substr(cut + 1)});
    }
    return out;
}

const char* const kById = "/dev/serial/by-id/usb-FTDI_TA-if00-port0";
const char* const kById2 = "/dev/serial/by-id/usb-Prolific_2-if00-port0";

// An unset COM number takes the next free device: ttyUSB before ttyACM before ttyS, each by
// number. A port set to empty or to a bad value takes none and keeps its number. With COM1 and
// COM4 empty and COM2 naming ttyUSB0, the remaining ttyUSB1 and ttyS0 go to COM3 and COM5.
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
    {"UrlsNameTerminalServers",
     {{"ISDNTA_COM1", "tcp://127.0.0.1:2000"}, {"ISDNTA_COM2", "RFC2217://[::1]:7001"}},
     {"/dev/ttyUSB0"},
     {{1, "net:tcp://127.0.0.1:2000/raw"},
      {2, "net:rfc2217://[::1]:7001/telnet"},
      {3, "dev:/dev/ttyUSB0"}},
     {}},
    {"BadUrlSaysWhyAndLeavesThePortOut",
     {{"ISDNTA_COM1", "tcp://host"}, {"ISDNTA_COM2", "ssh://h:22"}},
     {"/dev/ttyUSB0"},
     {{3, "dev:/dev/ttyUSB0"}},
     {"ISDNTA_COM1=tcp://host: no port", "ISDNTA_COM2=ssh://h:22: unknown kind"}},

    // The settings file: under the environment, over the device list.
    {"FileGivesPortsTheEnvironmentLeavesUnset",
     {{"ISDNTA_COM1", "/dev/ttyS4"}},
     {"/dev/ttyUSB0", "/dev/ttyS0"},
     {{1, "dev:/dev/ttyS4"},
      {2, "sim:adapter/50/0"},
      {3, "dev:/dev/ttyUSB0"},
      {5, "dev:/dev/ttyS0"}},
     {},
     {{1, "/dev/ttyS9"}, {2, "sim,delay=50"}, {4, ""}}},
    {"EnvironmentEmptyOrSimWinsOverTheFile",
     {{"ISDNTA_COM1", ""}, {"ISDNTA_COM2", "sim"}},
     {},
     {{2, "sim:adapter/20/0"}},
     {},
     {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}}},
    {"BadKnobInTheFileNamesFileKeyAndValueAndLeavesThePortOut",
     {},
     {"/dev/ttyUSB0"},
     {{1, "dev:/dev/ttyUSB0"}, {3, "sim:adapter/20/0"}},
     {"/home/t/.config/isdnta/isdnta.conf: [ports] COM2=sim,delay=-1"},
     {{2, "sim,delay=-1"}, {3, "sim"}}},
    {"EnvironmentOverABadFileValueReportsNothing",
     {{"ISDNTA_COM2", "/dev/ttyUSB3"}},
     {},
     {{2, "dev:/dev/ttyUSB3"}},
     {},
     {{2, "sim,bogus"}}},
    {"UrlInTheFile",
     {},
     {},
     {{4, "net:tcp://ts.example:4001/raw"}},
     {"[ports] COM5=tcp://ts.example:99999: the port is 1..65535"},
     {{4, "tcp://ts.example:4001"}, {5, "tcp://ts.example:99999"}}},

    // Stable names: the device list gives by-id links where there are any.
    {"UnsetPortsTakeByIdNamesInDeviceOrder",
     {},
     {std::string("/dev/ttyUSB1>") + kById2, std::string("/dev/ttyUSB0>") + kById, "/dev/ttyS0"},
     {{1, std::string("dev:") + kById}, {2, std::string("dev:") + kById2}, {3, "dev:/dev/ttyS0"}},
     {}},
    {"ADeviceNamedByItsLinkIsNotGivenTwice",
     {},
     {std::string("/dev/ttyUSB0>") + kById, std::string("/dev/ttyUSB1>") + kById2},
     {{1, std::string("dev:") + kById2}, {2, std::string("dev:") + kById}},
     {},
     {{2, kById}}},
    {"ADeviceNamedByItsNodeIsNotGivenTwice",
     {{"ISDNTA_COM8", "/dev/ttyUSB0"}},
     {std::string("/dev/ttyUSB0>") + kById, "/dev/ttyS0"},
     {{1, "dev:/dev/ttyS0"}, {8, "dev:/dev/ttyUSB0"}},
     {}},
};

// GoogleTest finds this overload by the argument's type and prints the row's name in its messages;
// without it the struct would appear as a dump of raw bytes.
void PrintTo(const MapCase& c, std::ostream* os) {
    *os << c.name;
}

class PortMapTest : public ::testing::TestWithParam<MapCase> {};

// Runs one row through mapPorts with lookups that answer from the row alone, so neither the real
// environment nor the machine's devices play a part. The paths are only text here.
TEST_P(PortMapTest, Maps) {
    const MapCase& c = GetParam();
    UserSettings file;
    // Errors about a value from the file start with this path, and the row with a bad knob in the
    // file expects it word for word.
    file.file = "/home/t/.config/isdnta/isdnta.conf";
    file.ports = c.file;
    const PortMap m = mapPorts(
        [&](const std::string& name) -> std::optional<std::string> {
            // Unset and empty must stay apart: nullopt lets the file or the device list fill the
            // port, while an empty string takes the port away. Returning "" for a missing name
            // would leave every row without its automatic ports.
            auto it = c.env.find(name);
            if (it == c.env.end())
                return std::nullopt;
            return it->second;
        },
        file, [&] { return serialDevices(c.devices); });
    EXPECT_EQ(describe(m), c.expected);
    // The errors are joined with line ends so that a word can be looked for in all of them at
    // once; as no expected word holds a line end, a match still lies within one error.
    std::string errors;
    for (const auto& e : m.errors)
        errors += e + "\n";
    // Checks both directions: a row that expects no error fails on any, and one that expects some
    // fails when there are none. The joined text is shown to tell which.
    EXPECT_EQ(m.errors.empty(), c.errorWords.empty()) << errors;
    for (const std::string& w : c.errorWords)
        EXPECT_NE(errors.find(w), std::string::npos) << w;
}

// The row's name becomes part of the test's name, so it must be unique in the table and made of
// letters and digits; GoogleTest rejects spaces and punctuation there.
INSTANTIATE_TEST_SUITE_P(Table, PortMapTest, ::testing::ValuesIn(kMapCases),
                         [](const auto& p) { return std::string(p.param.name); });

// The environment and the file as a mapping reads them.
EnvLookup envOf(const std::map<std::string, std::string>& env) {
    // The map is captured by copy because callers pass temporaries, which are gone by the time the
    // returned lookup is called.
    return [env](const std::string& name) -> std::optional<std::string> {
        auto it = env.find(name);
        if (it == env.end())
            return std::nullopt;
        return it->second;
    };
}

// What the machine has at start and at a later scan; the values read at
// start-up stay as they were.
struct RescanCase {
    // The same notation as in MapCase, but with two device lists, the second taking the place of
    // the first before the rescan.
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> atStart;  // as in MapCase::devices
    std::vector<std::string> later;
    std::map<int, std::string> expected;  // after the rescan
    std::map<int, std::string> file = {};
};

// Automatic ports are numbered afresh at a scan: once ttyUSB0 is pulled, ttyS0 moves from COM2 to
// COM1. In the last row COM2 stays empty although the file names a device, COM4 is empty by the
// file, and ttyUSB5 already belongs to COM3, so ttyUSB0 lands on COM5.
const RescanCase kRescanCases[] = {
    {"APluggedInAdapterIsGiven", {}, {}, {"/dev/ttyUSB0"}, {{1, "dev:/dev/ttyUSB0"}}},
    {"APluggedInAdapterTakesItsByIdName",
     {},
     {"/dev/ttyS0"},
     {std::string("/dev/ttyUSB0>") + kById, "/dev/ttyS0"},
     {{1, std::string("dev:") + kById}, {2, "dev:/dev/ttyS0"}}},
    {"APulledDeviceIsNoLongerGiven",
     {},
     {"/dev/ttyUSB0", "/dev/ttyS0"},
     {"/dev/ttyS0"},
     {{1, "dev:/dev/ttyS0"}}},
    {"ValuesReadAtStartStay",
     {{"ISDNTA_COM1", "sim,delay=50"}, {"ISDNTA_COM2", ""}, {"ISDNTA_COM3", "/dev/ttyUSB5"}},
     {},
     {"/dev/ttyUSB5", "/dev/ttyUSB0"},
     {{1, "sim:adapter/50/0"}, {3, "dev:/dev/ttyUSB5"}, {5, "dev:/dev/ttyUSB0"}},
     {{2, "/dev/ttyUSB7"}, {4, ""}}},
};

void PrintTo(const RescanCase& c, std::ostream* os) {
    *os << c.name;
}

class PortMapRescan : public ::testing::TestWithParam<RescanCase> {};

TEST_P(PortMapRescan, GivesThePortsSetNowhereTheDevicesOfNow) {
    const RescanCase& c = GetParam();
    UserSettings file;
    file.ports = c.file;
    std::vector<std::string> machine = c.atStart;
    // Captured by reference, so that assigning to `machine` below changes what the next scan
    // finds. `machine` is declared before `ports` and so outlives it.
    const DeviceList devices = [&] { return serialDevices(machine); };
    VirtualLoop loop;
    // The list goes in twice: mapPorts uses it for the map at start, and QtPorts gets it to ask
    // again in rescan().
    QtPorts ports(loop, mapPorts(envOf(c.env), file, devices), devices);
    machine = c.later;
    ports.rescan();
    EXPECT_EQ(describe(ports.map()), c.expected);
    // Goes through every COM number, not just the mapped ones, so that portInfo() is also held to
    // the new map for ports that have gone or never were.
    for (int n = 1; n <= kPortCount; ++n) {
        const PortInfo p = ports.portInfo(n);
        EXPECT_EQ(p.name, ports.map().deviceOf(n)) << "COM" << n;
        // The kind is None exactly when the map has no entry for the port.
        EXPECT_EQ(p.kind == PortInfo::Kind::None, !ports.map().ports.count(n)) << "COM" << n;
    }
    EXPECT_TRUE(ports.map().errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, PortMapRescan, ::testing::ValuesIn(kRescanCases),
                         [](const auto& p) { return std::string(p.param.name); });

// A pseudo-terminal: a real character device, with its own st_rdev.
struct Pty {
    // If openpty fails, `node` stays empty and both descriptors stay -1; the fixture's SetUp
    // checks `node` for that.
    Pty() {
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0)
            node = ::ttyname(slave);
    }
    ~Pty() {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    // The destructor closes both descriptors, so a copy would close them a second time, by then
    // perhaps belonging to something else.
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // What the other side wrote, once there are `count` bytes or `wait` is over.
    std::string read(std::size_t count, std::chrono::milliseconds wait) const {
        // May return more than `count` bytes if they come in one read, and returns fewer when time
        // runs out. Asking for one byte and getting "" after the full wait is therefore how a test
        // shows that nothing was written.
        std::string got;
        const auto end = std::chrono::steady_clock::now() + wait;
        while (got.size() < count && std::chrono::steady_clock::now() < end) {
            // Waits in slices of 50 ms so that the deadline is looked at again even when nothing
            // comes.
            pollfd p{master, POLLIN, 0};
            // poll also returns 1 for a hang-up alone, so POLLIN is checked before reading.
            if (::poll(&p, 1, 50) == 1 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t n = ::read(master, buf, sizeof buf);
                if (n > 0)
                    got.append(buf, static_cast<std::size_t>(n));
            }
        }
        return got;
    }

    // The slave end is held open for the object's whole life, so the master sees no hang-up when
    // another user of the node closes it.
    int master = -1, slave = -1;
    std::string node;  // /dev/pts/N
};

// Devices under the names a machine gives them, as links in a scratch folder
// to pseudo-terminals: the device list's nodes (ttyUSB*), by-id and by-path
// links, and plain links anywhere.
class PortMapAlias : public test::ScratchDirTest {
  protected:
    PortMapAlias() : ScratchDirTest("ports") {}

    void SetUp() override {
        ScratchDirTest::SetUp();
        // A failed ASSERT in the base class only leaves the base's SetUp, so this one has to stop
        // by itself.
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(adapter_.node.empty());
        ASSERT_FALSE(other_.node.empty());
        // Creating a link does not create its folder, so the by-id and by-path folders must exist
        // before link() is used.
        for (const char* d : {"/serial/by-id", "/serial/by-path"})
            std::filesystem::create_directories(dir_ + d);
    }

    // `to` may itself be a link made here, which gives chains of names. create_symlink throws if
    // the name is already taken.
    std::string link(const std::string& name, const std::string& to) {
        const std::string path = dir_ + "/" + name;
        std::filesystem::create_symlink(to, path);
        return path;
    }

    // COM1 is set in the environment in every case, so "" means no COM1 rather than an automatic
    // one. deviceIdentity is passed so that names are compared by the device they lead to; the
    // table tests above do not pass it.
    PortMap map(const std::string& com1, const std::vector<SerialDevice>& devices) {
        return mapPorts(
            envOf({{"ISDNTA_COM1", com1}}), {}, [&] { return devices; }, deviceIdentity);
    }

    Pty adapter_, other_;
};

// Whatever name COM1 is given the adapter by, the ports set nowhere do not
// get it again, and take the other device.
TEST_F(PortMapAlias, EveryNameOfADeviceIsThatDevice) {
    const std::string node = link("ttyUSB0", adapter_.node);
    const std::string byId = link("serial/by-id/usb-TA_1234-if00-port0", adapter_.node);
    // This link and the next reach the pseudo-terminal through another link, so following a single
    // step would not be enough to recognise the device.
    const std::string byPath = link("serial/by-path/pci-0000:00:14.0-usb-0:2:1.0-port0", node);
    const std::string plain = link("isdn-adapter", byId);
    const std::string otherNode = link("ttyUSB1", other_.node);
    const std::vector<SerialDevice> devices = {{node, byId}, {otherNode, ""}};

    for (const std::string& name : {adapter_.node, node, byId, byPath, plain}) {
        SCOPED_TRACE(name);
        const PortMap m = map(name, devices);
        // COM1 keeps the name exactly as it was given. Were the adapter not recognised under that
        // name, it would come again as COM2 and push the other device to COM3.
        EXPECT_EQ(describe(m),
                  (std::map<int, std::string>{{1, "dev:" + name}, {2, "dev:" + otherNode}}));
    }
}

// Two entries of the device list for one device give it once.
TEST_F(PortMapAlias, ADeviceListedTwiceIsGivenOnce) {
    const std::string usb = link("ttyUSB0", adapter_.node);
    const std::string acm = link("ttyACM0", adapter_.node);
    const std::string otherNode = link("ttyS0", other_.node);
    // COM1 is set to empty, so numbering starts at COM2. The ttyACM entry comes first in the list,
    // yet the ttyUSB name is the one kept, since ttyUSB ranks before ttyACM.
    const PortMap m = map("", {{acm, ""}, {usb, ""}, {otherNode, ""}});
    EXPECT_EQ(describe(m),
              (std::map<int, std::string>{{2, "dev:" + usb}, {3, "dev:" + otherNode}}));
}

// A scan moves the port to another device; the connection opened before it
// still writes to the device it opened.
TEST_F(PortMapAlias, AnOpenConnectionKeepsItsDevice) {
    std::vector<SerialDevice> machine = {{link("ttyUSB0", adapter_.node), ""}};
    const DeviceList devices = [&] { return machine; };
    VirtualLoop loop;
    // Both the first mapping and later scans need deviceIdentity, so it is passed to each.
    QtPorts ports(loop, mapPorts(envOf({}), {}, devices, deviceIdentity), devices, deviceIdentity);
    auto conn = ports.open(1, [](std::string) {});
    ASSERT_NE(conn, nullptr) << ports.lastOpenFailure().detail;

    // Only the link goes; the pseudo-terminal behind it stays alive, so the open connection still
    // has a device to write to.
    std::filesystem::remove(machine[0].path);
    machine = {{link("ttyUSB1", other_.node), ""}};
    ports.rescan();
    // The map must have moved on before the write, or the checks below would prove nothing about
    // the older connection.
    EXPECT_EQ(ports.map().deviceOf(1), machine[0].path);

    conn->write("ATI0\r");
    using namespace std::chrono_literals;
    EXPECT_EQ(adapter_.read(5, 10s), "ATI0\r");
    // Waits out the full 200 ms, as only silence can show that the new device got nothing.
    EXPECT_EQ(other_.read(1, 200ms), "");
}

// The emulated adapter behind ISDNTA_COM<n>=sim runs on the form's loop with
// the knobs given, and keeps its state from one open to the next.
TEST(PortMapQtPortsSim, KnobsApplyAndStateSurvivesReopen) {
    // Time passes only in runFor(), which lets the reply delay be checked to the millisecond. The
    // loop is declared first because the ports refer to it and must go before it.
    VirtualLoop loop;
    auto ports = makePorts(loop, mapPorts(
                                     [](const std::string& name) -> std::optional<std::string> {
                                         if (name == "ISDNTA_COM2")
                                             return "sim,delay=50";
                                         // Every other COM number is set to empty, so COM2 is the
                                         // only port there is.
                                         return std::string();
                                     },
                                     {}, [] { return std::vector<SerialDevice>{}; }));

    std::string got;
    auto sink = [&](std::string b) { got += b; };
    // Opening a port that does not exist gives null.
    EXPECT_EQ(ports->open(1, sink), nullptr);

    auto conn = ports->open(2, sink);
    ASSERT_NE(conn, nullptr);
    EXPECT_EQ(ports->open(2, sink), nullptr) << "a held port opens only once";
    conn->write("ATE0\r");
    // With delay=50 nothing may arrive at 49 ms, not even the echo; one more millisecond brings
    // echo and reply together.
    loop.runFor(49);
    EXPECT_EQ(got, "");
    loop.runFor(1);
    // ATE0 is itself still echoed, as echo goes off only once the command is carried out: "ATE0\r"
    // is the echo and "\r\nOK\r\n" the reply.
    EXPECT_EQ(got, "ATE0\r\r\nOK\r\n");

    // Letting go of the connection frees the port; while it was held, the second open above was
    // refused.
    conn.reset();
    got.clear();
    conn = ports->open(2, sink);
    ASSERT_NE(conn, nullptr);
    conn->write("ATI3\r");
    loop.runFor(50);
    // No "ATI3\r" comes before the reply, so the ATE0 given on the first connection still holds on
    // this one.
    EXPECT_EQ(got, "\r\nISDN TA V2.23 (emulated)\r\n\r\nOK\r\n") << "echo stays off";
}

}  // namespace
}  // namespace isdnta::qt
