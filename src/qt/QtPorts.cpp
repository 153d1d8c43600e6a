/*
 * Turns the environment and the device list into a table of port targets, then opens ports from
 * it. mapPorts() works in two passes: the first settles the ports whose variable is set and
 * collects the devices named there, the second hands out the remaining devices, sorted by
 * orderDevices(), to the unset ports. makePorts() prints the errors and moves the table into a
 * QtPorts, whose open() looks up the number and picks the emulated or the real driver.
 */
#include "qt/QtPorts.h"

#include <QSerialPortInfo>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string_view>
#include <tuple>

#include "qt/DeviceCheck.h"
#include "qt/SerialPortDriver.h"

namespace isdnta::qt {

namespace {

// Group (0 ttyUSB, 1 ttyACM, 2 ttyS) and number of a device path, if it is one.
std::optional<std::pair<int, unsigned long>> deviceRank(std::string_view path) {
    static constexpr std::string_view groups[] = {"/dev/ttyUSB", "/dev/ttyACM", "/dev/ttyS"};
    for (int g = 0; g < 3; ++g) {
        const std::string_view prefix = groups[g];
        if (path.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = path.substr(prefix.size());
        // At most six digits keep std::stoul below from overflowing; a matching prefix with
        // another tail, such as /dev/ttySAC0, gets no rank.
        if (digits.empty() || digits.size() > 6 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        return std::make_pair(g, std::stoul(std::string(digits)));
    }
    return std::nullopt;
}

// The comma matters: "simple" does not count as the emulated adapter and is taken for a device
// path.
bool isSimValue(const std::string& v) {
    return v == "sim" || v.rfind("sim,", 0) == 0;
}

}  // namespace

std::vector<std::string> orderDevices(std::vector<std::string> paths) {
    std::vector<std::tuple<int, unsigned long, std::string>> ranked;
    for (auto& p : paths)
        if (auto r = deviceRank(p))
            ranked.emplace_back(r->first, r->second, std::move(p));
    // Tuples compare by group, then number, then path, so ttyUSB2 precedes ttyUSB10 and both
    // precede ttyACM0. Equal entries end up adjacent, which std::unique needs.
    std::sort(ranked.begin(), ranked.end());
    ranked.erase(std::unique(ranked.begin(), ranked.end()), ranked.end());
    std::vector<std::string> out;
    for (auto& r : ranked)
        out.push_back(std::move(std::get<2>(r)));
    return out;
}

std::vector<std::string> systemSerialDevices() {
    // QSerialPortInfo leaves out the legacy ttyS entries without hardware.
    std::vector<std::string> out;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        out.push_back(info.systemLocation().toStdString());
    return out;
}

PortMap mapPorts(const EnvLookup& env, const DeviceList& devices) {
    PortMap map;
    std::vector<int> unset;
    std::set<std::string> named;
    for (int n = 1; n <= kPortCount; ++n) {
        const std::string var = "ISDNTA_COM" + std::to_string(n);
        const std::optional<std::string> v = env(var);
        if (!v) {
            unset.push_back(n);
        } else if (v->empty()) {
            // Set but empty is not unset, so no found device fills this number. With COM1 empty,
            // the rest unset and ttyS0 and ttyUSB0 found, COM2 gets ttyUSB0 and COM3 ttyS0.
            continue;
        } else if (isSimValue(*v)) {
            PortTarget t{PortTarget::Kind::Sim, {}, {}};
            std::string why;
            if (sim::parseAdapterOptions(*v, t.knobs, &why))
                map.ports[n] = std::move(t);
            else
                map.errors.push_back(var + "=" + *v + ": " + why + "; COM" + std::to_string(n) +
                                     " left out");
        } else {
            map.ports[n] = PortTarget{PortTarget::Kind::Device, *v, {}};
            named.insert(devicePath(*v));
        }
    }
    if (unset.empty())
        return map;
    // Starts only once all variables are read, so that a device named for COM8 is not given to
    // COM1 first.
    auto next = unset.begin();
    for (const std::string& dev : orderDevices(devices())) {
        if (next == unset.end())
            break;
        if (named.count(dev))
            continue;
        map.ports[*next++] = PortTarget{PortTarget::Kind::Device, dev, {}};
    }
    return map;
}

QtPorts::QtPorts(EventLoop& loop, PortMap map) : map_(std::move(map)), sim_(loop) {
    // Reads map_, since the parameter has been moved from by now.
    for (const auto& [n, t] : map_.ports)
        if (t.kind == PortTarget::Kind::Sim)
            sim_.add(n, t.knobs);
}

std::unique_ptr<PortConnection> QtPorts::open(int port, Sink sink) {
    // Cleared first, so that the reason of an earlier open is not reported for a missing or
    // emulated port.
    lastFailure_ = {};
    auto it = map_.ports.find(port);
    if (it == map_.ports.end())
        return nullptr;
    if (it->second.kind == PortTarget::Kind::Sim)
        return sim_.open(port, std::move(sink));
    return SerialPortDriver::open(it->second.device, std::move(sink), &lastFailure_);
}

std::unique_ptr<PortProvider> makePorts(EventLoop& loop, const EnvLookup& env,
                                        const DeviceList& devices) {
    PortMap map = mapPorts(env, devices);
    for (const auto& e : map.errors)
        std::fprintf(stderr, "isdnta: %s\n", e.c_str());
    return std::make_unique<QtPorts>(loop, std::move(map));
}

std::optional<std::string> processEnvironment(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    // Null means unset, which mapPorts() may fill with a found device, unlike an empty value.
    if (!v)
        return std::nullopt;
    return std::string(v);
}

}  // namespace isdnta::qt
