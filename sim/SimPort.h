// SimPort: the emulated adapter as a serial driver, inside the process.
//
// How it works: SimPorts maps port numbers to emulated devices. Bytes written
// to an open SimPort cross the line to the Adapter; its reply is delivered
// through the sink after the adapter's reply delay (its programming time for
// the answer to a termination record), counted from the arrival of the
// bytes, split into deliveries of its chunk size, each armed as an alarm on
// the event loop. Replies go out one after another, each whole, in the order
// they are due; a late or repeated settings answer (Adapter::Said's
// outOfTurn) goes at its own time and holds none of the later ones back. In
// virtual time the whole exchange is therefore exact; in the Qt loop it runs
// in real time.
//
// purgeRx() acts as a driver's purge: the adapter first hears every byte
// that has crossed by now, then every delivery due by now is dropped (and
// told to onPurged's function), since the driver would hold those bytes
// already; later ones still come. deliverDue() hands the sink every delivery
// due by now at once, as a reader thread would have while the loop was
// blocked.
//
// The line (the adapter's baud, hold and vanish knobs): a write of k bytes at
// time t goes on the wire when the wire is free, at the earliest at t, and
// takes k * 10 / baud seconds; the wire stalls for the hold time after every
// N-th firmware line. All of this is worked out when the bytes are written, by
// a forecast copy of the adapter, since the writer may block the loop for a
// whole transfer; the bytes reach the adapter by alarms at their arrival, or
// all that have arrived at the next write. outQueue() counts the bytes not yet
// across at now(), less the hidden knob's bytes, which no count shows. A device that vanishes takes
// nothing more, and what it said as it went is lost with it, as a hang-up flushes a driver; writes
// are dropped and its port does not open again. The connection reports that as a hang-up from the
// arrival of the vanishing bytes on: hungUp() is true from then, and onHangUp's function is called
// once at that time (at once when it is given later). With none of these knobs set, written bytes
// reach the adapter at once, within write().
//
// The flood knob's bytes (sim/Flood.h) are delivered between the replies,
// a millisecond's worth at a time, and with them by a purge or deliverDue().
//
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
    // Port n exists but does not open, for this reason.
    void refuse(int n, OpenFailure why) { refused_[n] = std::move(why); }
    // How often port n has been opened.
    int opens(int n) const;

    // Null also once the device on the port has vanished.
    std::unique_ptr<PortConnection> open(int port, Sink sink) override;
    OpenFailure lastOpenFailure() const override { return lastFailure_; }

  private:
    EventLoop& loop_;
    std::map<int, std::unique_ptr<Adapter>> adapters_;
    std::map<int, bool> busy_;
    std::map<int, OpenFailure> refused_;
    OpenFailure lastFailure_;
    std::map<int, bool> inUse_;
    std::map<int, int> opens_;
};

}  // namespace isdnta::sim
