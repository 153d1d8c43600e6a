/*
 * Turns settings text and the machine's device list into a mapping from COM numbers to targets,
 * and opens connections by it. mapPorts() makes each port a target, an error, no port or an unset
 * one, and giveDevices() fills the unset ones in the order orderDevices() sets. QtPorts holds the
 * result: open() hands a port to the emulated adapters, the network driver or the serial driver,
 * and rescan() runs giveDevices() again over the same unset list. Closing a network connection
 * parks it in a table shared through kept_, where the next open() of that URL finds it.
 */
#include "ports/QtPorts.h"

#include <sys/stat.h>

#include <QSerialPortInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string_view>
#include <tuple>

#include "platform/DeviceCheck.h"
#include "platform/Say.h"
#include "ports/NetPortDriver.h"
#include "ports/SerialPortDriver.h"

namespace isdnta::qt {

namespace {

// Group (0 ttyUSB, 1 ttyACM, 2 ttyS) and number of a device, by its node's
// name wherever the node lies, if it is one.
std::optional<std::pair<int, unsigned long>> deviceRank(std::string_view path) {
    static constexpr std::string_view groups[] = {"ttyUSB", "ttyACM", "ttyS"};
    // A bare name works too: rfind() gives npos without a slash, and npos + 1 wraps to 0, so the
    // whole text is taken.
    const std::string_view name = path.substr(path.rfind('/') + 1);
    for (int g = 0; g < 3; ++g) {
        const std::string_view prefix = groups[g];
        if (name.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = name.substr(prefix.size());
        // At most six digits keeps std::stoul in range, so it cannot throw. "/dev/ttyUSB10" gives
        // (0, 10), while "ttyS" and "ttyS1a" give nothing. Returning at once is right, since no
        // name can begin with two of the prefixes.
        if (digits.empty() || digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::make_pair(g, std::stoul(std::string(digits)));
    }
    return std::nullopt;
}

bool isSimValue(const std::string& v) {
    // The comma is part of the test, so "sim,delay=50" matches but "simple" does not.
    return v == "sim" || v.rfind("sim,", 0) == 0;
}

}  // namespace

// The header only declares this type; std::shared_ptr can hold it there because its deleter is
// fixed where make_shared() runs, in this file. The map holds at most one parked connection for a
// URL.
struct KeptNetPorts {
    std::map<std::string, std::unique_ptr<NetPortDriver>> byUrl;
};

namespace {

// A network connection as the form has it open: closing it parks the
// connection in QtPorts for the next open of the same URL, or closes it.
class KeptNetConnection : public PortConnection {
  public:
    KeptNetConnection(std::unique_ptr<NetPortDriver> net, std::weak_ptr<KeptNetPorts> kept,
                      std::string url)
        : net_(std::move(net)), kept_(std::move(kept)), url_(std::move(url)) {}
    ~KeptNetConnection() override;
    KeptNetConnection(const KeptNetConnection&) = delete;
    KeptNetConnection& operator=(const KeptNetConnection&) = delete;

    void write(std::string_view bytes) override { net_->write(bytes); }
    void purgeRx() override { net_->purgeRx(); }
    void onPurged(std::function<void(std::string)> fn) override { net_->onPurged(std::move(fn)); }
    void deliverDue() override { net_->deliverDue(); }
    int outQueue() const override { return net_->outQueue(); }
    bool onAllSent(std::function<void()> fn) override { return net_->onAllSent(std::move(fn)); }
    void onHangUp(HangUp fn) override { net_->onHangUp(std::move(fn)); }
    bool hungUp() const override { return net_->hungUp(); }
    PortLoss loss() const override { return net_->loss(); }
    bool outputHeld() const override { return net_->outputHeld(); }

  private:
    // Never null while the form uses the connection: open() wraps only a driver it has, and only
    // the destructor moves it out.
    std::unique_ptr<NetPortDriver> net_;
    // Weak, so that a connection which outlives its QtPorts does not keep the table alive.
    std::weak_ptr<KeptNetPorts> kept_;
    std::string url_;
};

}  // namespace

std::vector<SerialDevice> orderDevices(std::vector<SerialDevice> devices) {
    std::vector<std::tuple<int, unsigned long, std::string, std::string>> ranked;
    for (auto& d : devices)
        if (auto r = deviceRank(d.path))
            ranked.emplace_back(r->first, r->second, std::move(d.path), std::move(d.stableName));
    // The rank and number come first in the tuple, so ttyUSB2 precedes ttyUSB10, which plain text
    // order would reverse. Entries with the same path also end up side by side, as std::unique
    // needs.
    std::sort(ranked.begin(), ranked.end());
    ranked.erase(
        std::unique(ranked.begin(), ranked.end(),
                    [](const auto& a, const auto& b) { return std::get<2>(a) == std::get<2>(b); }),
        ranked.end());
    std::vector<SerialDevice> out;
    for (auto& r : ranked)
        out.push_back({std::move(std::get<2>(r)), std::move(std::get<3>(r))});
    return out;
}

std::vector<SerialDevice> systemSerialDevices() {
    // Several links may name one device; the first in name order is taken.
    std::map<std::string, std::string> stable;
    std::error_code ec;
    // With the error code given, a directory that cannot be opened yields an empty range: devices
    // are then listed without stable names.
    for (const auto& e : std::filesystem::directory_iterator("/dev/serial/by-id", ec)) {
        std::error_code ec2;
        // Follows the link to its node, the form in which the port's system location is looked up
        // below. A dangling link fails here and is skipped.
        const auto target = std::filesystem::canonical(e.path(), ec2);
        if (ec2)
            continue;
        std::string& name = stable[target.string()];
        if (name.empty() || e.path().string() < name)
            name = e.path().string();
    }
    // QSerialPortInfo leaves out the legacy ttyS entries without hardware.
    std::vector<SerialDevice> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        std::string path = info.systemLocation().toStdString();
        const auto it = stable.find(path);
        out.push_back({path, it == stable.end() ? std::string() : it->second});
    }
    return out;
}

PortMap mapPorts(const EnvLookup& env, const UserSettings& file, const DeviceList& devices,
                 const DeviceIdentity& identity) {
    PortMap map;
    for (int n = 1; n <= kPortCount; ++n) {
        const std::string var = "ISDNTA_COM" + std::to_string(n);
        std::optional<std::string> v = env(var);
        std::string where = var + "=";
        // Only a value that is absent falls through to the file. An environment variable set to
        // nothing still wins over the file's entry.
        if (!v) {
            if (auto it = file.ports.find(n); it != file.ports.end()) {
                v = it->second;
                where = file.file + ": [ports] COM" + std::to_string(n) + "=";
            }
        }
        if (!v) {
            map.unset.push_back(n);
        } else if (v->empty()) {
            // Entered in neither ports nor unset, so this number stays without a port and
            // giveDevices() will not fill it. A rejected value ends the same way, with an error
            // added.
            continue;
        } else if (isSimValue(*v)) {
            PortTarget t{PortTarget::Kind::Sim, {}, {}, *v, {}};
            std::string why;
            if (sim::parseAdapterOptions(*v, t.knobs, &why))
                map.ports[n] = std::move(t);
            else
                map.errors.push_back(where + *v + ": " + why + "; COM" + std::to_string(n) +
                                     " left out");
        } else if (looksLikePortUrl(*v)) {
            std::string why;
            if (auto url = parsePortUrl(*v, &why))
                map.ports[n] = PortTarget{PortTarget::Kind::Net, {}, {}, {}, std::move(*url)};
            else
                map.errors.push_back(where + *v + ": " + why + "; COM" + std::to_string(n) +
                                     " left out");
        } else {
            map.ports[n] = PortTarget{PortTarget::Kind::Device, *v, {}, {}, {}};
        }
    }
    // The device list is read only if some port needs it.
    if (!map.unset.empty())
        giveDevices(map, devices(), identity);
    return map;
}

void giveDevices(PortMap& map, std::vector<SerialDevice> devices, const DeviceIdentity& identity) {
    // Comes before the names are gathered: a device handed out last time would otherwise count as
    // named and could not be given again.
    for (int n : map.unset)
        map.ports.erase(n);
    // What is named already, by text and by the device itself.
    std::set<std::string> names;
    std::set<unsigned long long> ids;
    const auto idOf = [&](const std::string& name) {
        return identity ? identity(name) : std::nullopt;
    };
    for (const auto& [n, t] : map.ports) {
        if (t.kind != PortTarget::Kind::Device)
            continue;
        names.insert(devicePath(t.device));
        if (const auto id = idOf(t.device))
            ids.insert(*id);
    }
    // Follows unset in its own order, which mapPorts() made ascending. With COM1 set to
    // /dev/ttyUSB0, COM2 and COM3 unset, and ttyS0, ttyUSB0 and ttyUSB1 present without links,
    // COM2 gets ttyUSB1 and COM3 gets ttyS0.
    auto next = map.unset.begin();
    for (SerialDevice& dev : orderDevices(std::move(devices))) {
        if (next == map.unset.end())
            break;
        const bool stable = !dev.stableName.empty();
        std::optional<unsigned long long> id = idOf(dev.path);
        if (!id && stable)
            id = idOf(dev.stableName);
        if (names.count(dev.path) || (stable && names.count(dev.stableName)) ||
            (id && ids.count(*id)))
            continue;
        // A device given out counts as named from here on, so a later entry leading to it does not
        // take a second port.
        names.insert(dev.path);
        if (stable)
            names.insert(dev.stableName);
        if (id)
            ids.insert(*id);
        // Ports left when the devices run out stay absent from ports but remain in unset, so a
        // later rescan can fill them.
        map.ports[*next++] =
            PortTarget{PortTarget::Kind::Device, stable ? dev.stableName : dev.path, {}, {}, {}};
    }
}

std::optional<unsigned long long> deviceIdentity(const std::string& name) {
    struct stat st;
    const std::string path = devicePath(name);
    // stat() follows links, so a by-id link and its node give the same st_rdev. That number
    // identifies a device only for device nodes, hence the type check.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
        return std::nullopt;
    return st.st_rdev;
}

std::string describeTarget(const PortTarget& t) {
    switch (t.kind) {
        case PortTarget::Kind::Device:
            return t.device;
        case PortTarget::Kind::Net:
            return portUrlText(t.url);
        case PortTarget::Kind::Sim:
            break;
    }
    return t.value;
}

std::string PortMap::deviceOf(int n) const {
    const auto it = ports.find(n);
    return it == ports.end() ? std::string() : describeTarget(it->second);
}

KeptNetConnection::~KeptNetConnection() {
    const auto kept = kept_.lock();
    // Parks only while the table exists. If park() refuses, net_ stays here and is destroyed with
    // this object. Storing under a URL already parked replaces, and so destroys, the earlier
    // connection.
    if (kept && net_->park(QtPorts::kKeptNetMs))
        kept->byUrl[url_] = std::move(net_);
}

QtPorts::QtPorts(EventLoop& loop, PortMap map, DeviceList devices, DeviceIdentity identity)
    : map_(std::move(map)),
      devices_(std::move(devices)),
      identity_(std::move(identity)),
      loop_(loop),
      sim_(loop),
      kept_(std::make_shared<KeptNetPorts>()) {
    // Reads map_, as map has been moved from. Adapters are added only here, which suffices because
    // giveDevices() creates nothing but Device targets.
    for (const auto& [n, t] : map_.ports)
        if (t.kind == PortTarget::Kind::Sim)
            sim_.add(n, t.knobs);
}

PortInfo QtPorts::portInfo(int port) const {
    const auto it = map_.ports.find(port);
    if (it == map_.ports.end())
        return {};
    if (it->second.kind == PortTarget::Kind::Sim)
        return {PortInfo::Kind::Emulated, it->second.value};
    // Network ports are reported as devices too, with their URL as the text.
    return {PortInfo::Kind::Device, describeTarget(it->second)};
}

void QtPorts::rescan() {
    // Only the ports set nowhere change, and never to an emulated adapter:
    // the open connections, SimPorts' included, stay as they are.
    if (devices_ && !map_.unset.empty())
        giveDevices(map_, devices_(), identity_);
}

std::unique_ptr<PortConnection> QtPorts::open(int port, Sink sink) {
    // Cleared first, so that an absent or emulated port, or a reused connection, does not show the
    // reason of an earlier failure.
    lastFailure_ = {};
    auto it = map_.ports.find(port);
    if (it == map_.ports.end())
        return nullptr;
    if (it->second.kind == PortTarget::Kind::Sim)
        return sim_.open(port, std::move(sink));
    if (it->second.kind == PortTarget::Kind::Net) {
        const std::string url = portUrlText(it->second.url);
        std::unique_ptr<NetPortDriver> net;
        if (auto k = kept_->byUrl.find(url); k != kept_->byUrl.end()) {
            net = std::move(k->second);
            // Taken out before it is tried, so the table holds no empty entry, and another port
            // with the same URL opens a connection of its own.
            kept_->byUrl.erase(k);
            // One that has ended is closed before a new connection is asked for.
            if (!net->reuse(sink))
                net.reset();
        }
        // Reached with nothing parked or with a parked connection that refused. sink may be moved
        // only now, since reuse() was given it without a move.
        if (!net)
            net = NetPortDriver::open(it->second.url, std::move(sink), &lastFailure_, &loop_);
        if (!net)
            return nullptr;
        return std::make_unique<KeptNetConnection>(std::move(net), kept_, url);
    }
    return SerialPortDriver::open(it->second.device, std::move(sink), &lastFailure_);
}

std::unique_ptr<QtPorts> makePorts(EventLoop& loop, PortMap map, DeviceList devices,
                                   DeviceIdentity identity) {
    // Must run before map is moved into the QtPorts below.
    for (const auto& e : map.errors)
        say("isdnta: " + e);
    return std::make_unique<QtPorts>(loop, std::move(map), std::move(devices), std::move(identity));
}

std::optional<std::string> processEnvironment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // Unset and empty must stay distinct, since mapPorts() treats them differently; a std::string
    // may not be built from a null pointer either.
    if (!v)
        return std::nullopt;
    return std::string(v);
}

}  // namespace isdnta::qt
