// QtPorts: which device stands behind COM1..COM8, and opening it.
//
// How it works: mapPorts() reads, once, at start-up, the environment and the
// settings file's [ports] group, in that order of precedence. A value
// (ISDNTA_COM<n>, or COM<n> in the file) that is a device path gives that
// device; a URL (tcp://HOST:PORT, rfc2217://HOST:PORT, transport/PortUrl.h)
// gives a port on a terminal server; "sim" (optionally with knobs: "sim,silent", "sim,delay=50")
// gives the built-in emulated adapter; empty gives no such port. The ports set nowhere take the
// machine's devices not already named (giveDevices), USB ones first (ttyUSB*, ttyACM*, then ttyS*,
// each in numeric order), in ascending COM order, each by its stable /dev/serial/by-id/ name where
// it has one. A device counts as named whatever name leads to it (node, by-id, by-path or any other
// link): names are compared as the device they stand for (st_rdev), as well as by text. A bad knob
// is an error naming where the value came from and leaves that port absent, as does a bad URL.
// QtPorts then opens a device through SerialPortDriver, keeping why it failed, and an emulated port
// through sim::SimPorts on the form's loop, with one Adapter per port that keeps its state across
// opens (an emulated port tells no reason). At every scan the user starts, rescan() reads the
// device list again and gives the ports set nowhere their devices anew by the same rules; the
// values read at start-up stay as they were, and a connection already open keeps its device.
//
// A network port keeps its connection from a close to the next open of the
// same URL, so that a run that opens its port several times (the upgrade's
// read-back, steps and check after) holds one connection throughout: a
// server that takes one client at a time and is slow to take the next
// (pyserial's) is asked only once. The close is one for the form: output
// not yet handed to the socket is dropped, what comes in meanwhile is
// dropped as a closed local port drops it, and the next open drops what
// came before it (NetPortDriver::park, reuse). A connection that hung up,
// or is not fit to go on, is closed instead; a kept one closes itself after
// kKeptNetMs idle, and at the end, with the QtPorts.
//
// Interface:
//   mapPorts(env, file, devices, identity)  the pure mapping, for tests
//   giveDevices(map, devices, identity)     the ports set nowhere, anew
//   orderDevices(devices)         USB first, numeric order, others dropped
//   systemSerialDevices()         the machine's serial devices and by-id names
//   deviceIdentity(name)          the device a name leads to (stat's st_rdev)
//   describeTarget(t)             what a port maps to, for people
//   QtPorts(loop, map, devices, identity)  the PortProvider over a mapping
//   makePorts(...)                print the map's errors to stderr and build
//   processEnvironment(name)      getenv as an EnvLookup
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Comm.h"
#include "platform/EventLoop.h"
#include "ports/UserSettings.h"
#include "sim/Adapter.h"
#include "sim/SimPort.h"
#include "transport/PortUrl.h"

namespace isdnta::qt {

struct PortTarget {
    enum class Kind { Device, Sim, Net };
    Kind kind = Kind::Device;
    std::string device;         // Device
    sim::AdapterOptions knobs;  // Sim
    std::string value;          // Sim: the value as given ("sim,delay=50")
    PortUrl url;                // Net
};

// A serial device of the machine; stableName is its /dev/serial/by-id/ link
// if it has one.
struct SerialDevice {
    std::string path;
    std::string stableName;
};

struct PortMap {
    std::map<int, PortTarget> ports;  // absent numbers are no port
    std::vector<int> unset;           // set nowhere: these take the machine's devices
    std::vector<std::string> errors;

    // describeTarget() of port n; "" when there is no such port.
    std::string deviceOf(int n) const;
};

using DeviceList = std::function<std::vector<SerialDevice>()>;
// The device a name leads to, through any links (st_rdev); none for a name
// that leads to no character device. Empty: names are compared as text only.
using DeviceIdentity = std::function<std::optional<unsigned long long>(const std::string& name)>;

std::optional<std::string> processEnvironment(const std::string& name);

inline constexpr int kPortCount = 8;

PortMap mapPorts(const EnvLookup& env, const UserSettings& file, const DeviceList& devices,
                 const DeviceIdentity& identity = {});
// Gives map.unset the devices not named by the other ports, dropping what
// they had before.
void giveDevices(PortMap& map, std::vector<SerialDevice> devices, const DeviceIdentity& identity);
std::vector<SerialDevice> orderDevices(std::vector<SerialDevice> devices);
std::vector<SerialDevice> systemSerialDevices();
std::optional<unsigned long long> deviceIdentity(const std::string& name);

// "/dev/ttyUSB0", "tcp://host:2000", or "sim" with its knobs.
std::string describeTarget(const PortTarget& t);

// The network connections a QtPorts keeps between opens.
struct KeptNetPorts;

class QtPorts : public PortProvider {
  public:
    static constexpr int kKeptNetMs = 5000;

    // Without a device list, rescan() leaves the map as it is.
    QtPorts(EventLoop& loop, PortMap map, DeviceList devices = {}, DeviceIdentity identity = {});

    std::unique_ptr<PortConnection> open(int port, Sink sink) override;
    OpenFailure lastOpenFailure() const override { return lastFailure_; }
    PortInfo portInfo(int port) const override;
    void rescan() override;
    const PortMap& map() const { return map_; }

  private:
    PortMap map_;
    DeviceList devices_;
    DeviceIdentity identity_;
    EventLoop& loop_;
    sim::SimPorts sim_;
    OpenFailure lastFailure_;
    // Network connections closed by the form, by URL; the connections
    // handed out put themselves back here, if it still exists.
    std::shared_ptr<KeptNetPorts> kept_;
};

std::unique_ptr<QtPorts> makePorts(EventLoop& loop, PortMap map, DeviceList devices = {},
                                   DeviceIdentity identity = {});

}  // namespace isdnta::qt
