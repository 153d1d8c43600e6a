// QtPorts: which device stands behind COM1..COM8, and opening it.
//
// How it works: mapPorts() decides once, at start-up, from the environment
// and the machine's serial devices. ISDNTA_COM<n> set to a device path gives
// that device; "sim" (optionally with knobs: "sim,silent", "sim,delay=50")
// gives the built-in emulated adapter; empty gives no such port. The unset
// ports take the machine's devices not already named, USB ones first
// (ttyUSB*, ttyACM*, then ttyS*, each in numeric order), in ascending COM
// order. A bad knob is an error and leaves that port absent. QtPorts then
// opens a device through SerialPortDriver, keeping why it failed, and an
// emulated port through sim::SimPorts on the form's loop, with one Adapter
// per port that keeps its state across opens (an emulated port tells no
// reason).
//
// Interface:
//   mapPorts(env, devices)        the pure mapping, for tests
//   orderDevices(paths)           USB first, numeric order, others dropped
//   systemSerialDevices()         the machine's serial devices
//   QtPorts(loop, map)            the PortProvider over a mapping
//   makePorts(loop, env, devs)    map (printing errors to stderr) and build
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
#include "sim/Adapter.h"
#include "sim/SimPort.h"

namespace isdnta::qt {

struct PortTarget {
    enum class Kind { Device, Sim };
    Kind kind = Kind::Device;
    std::string device;         // Device
    sim::AdapterOptions knobs;  // Sim
};

struct PortMap {
    std::map<int, PortTarget> ports;  // absent numbers are no port
    std::vector<std::string> errors;
};

using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
using DeviceList = std::function<std::vector<std::string>()>;

std::optional<std::string> processEnvironment(const std::string& name);

inline constexpr int kPortCount = 8;

PortMap mapPorts(const EnvLookup& env, const DeviceList& devices);
std::vector<std::string> orderDevices(std::vector<std::string> paths);
std::vector<std::string> systemSerialDevices();

class QtPorts : public PortProvider {
  public:
    QtPorts(EventLoop& loop, PortMap map);

    std::unique_ptr<PortConnection> open(int port, Sink sink) override;
    OpenFailure lastOpenFailure() const override { return lastFailure_; }
    const PortMap& map() const { return map_; }
    sim::SimPorts& simPorts() { return sim_; }

  private:
    PortMap map_;
    sim::SimPorts sim_;
    OpenFailure lastFailure_;
};

std::unique_ptr<PortProvider> makePorts(EventLoop& loop, const EnvLookup& env,
                                        const DeviceList& devices);

}  // namespace isdnta::qt
