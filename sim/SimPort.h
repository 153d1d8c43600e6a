// SimPort: the emulated adapter as a serial driver, inside the process.
//
// How it works: SimPorts maps port numbers to emulated devices. Writing to an
// open SimPort hands the bytes to the Adapter at once; its reply is delivered
// through the sink after the adapter's reply delay, split into deliveries of
// its chunk size, each armed as an alarm on the event loop. In virtual time
// the whole exchange is therefore exact; in the Qt loop it runs in real time.
// A port that another program holds is modelled by setBusy().
#pragma once

#include <map>
#include <memory>

#include "platform/Comm.h"
#include "sim/Adapter.h"

namespace isdnta::sim {

class SimPorts : public PortProvider {
  public:
    explicit SimPorts(EventLoop& loop) : loop_(loop) {}

    // Puts an emulated device on port n; returns it for inspection.
    Adapter& add(int n, AdapterOptions opts = {});
    Adapter* adapter(int n);
    void setBusy(int n, bool busy) { busy_[n] = busy; }
    // How often port n has been opened.
    int opens(int n) const;

    std::unique_ptr<PortConnection> open(int port, Sink sink) override;

  private:
    EventLoop& loop_;
    std::map<int, std::unique_ptr<Adapter>> adapters_;
    std::map<int, bool> busy_;
    std::map<int, bool> inUse_;
    std::map<int, int> opens_;
};

}  // namespace isdnta::sim
