// Comm: the form's serial component (Comm1) and the drivers behind it.
//
// How it works: Comm holds at most one open port. A PortProvider opens port
// n (1..8) and hands back a PortConnection, which queues writes without
// waiting and reports received bytes through a sink, from any thread. Comm
// posts each received block to the main thread; there the block goes, with a
// zero byte after it, to whichever OnReceiveData handler is installed at that
// moment. Blocks still on their way when the port closes are dropped, so one
// port's late bytes never reach the next port's dialogue.
//
// Drivers: the in-process emulated adapter (sim/SimPort) and QSerialPort in a
// worker thread (src/qt/SerialPortDriver). A provider may tell why its last
// open failed (OpenFailure); Comm keeps that until the next CommOpen, so the
// scan can tell the user about a port that exists but could not be had. It
// may also tell what stands behind each port (PortInfo), for the port list's
// hint, and look at the machine's devices again when a scan starts
// (rescan()); a connection already open keeps its device.
//
// Interface (names as the form uses them):
//   Port, setPort(n)      port number for the next CommOpen
//   CommOpen()            true when the port is now open
//   lastOpenFailure()     why the last CommOpen failed, as far as known
//   CommClose()           close; unsent output is discarded; no-op if closed
//   CommWrite(p, n)       queue bytes; nothing happens with no port open
//   CommPurgeRx()         drop what the driver still holds, undelivered
//   CommOutQueue()        bytes not yet on the wire (ours, the driver's, the kernel's)
//   wireBacklog()         ms the line still needs, at its own rate, for all
//                         written so far (the wire clock, below)
//   CommWaitSent(stall, meanwhile, slack)
//                         block until the wire clock shows at most `slack`
//                         ms left and CommOutQueue() is 0; false when the queue made no
//                         progress for `stall` ms (CTS held off for good) or
//                         the program is ending (a signal). A driver that
//                         tells when all is sent lets the thread sleep until
//                         then; others are polled every ms
//   CommDelay(ms)         block the main thread for ms
//   setOnReceiveData(..)  install the receive handler
//   hungUp()              the open port's device is lost (checked at once,
//                         also inside a blocking step; the first time, the
//                         observers hear of it); writes then go nowhere
//   setOnHangUp(fn)       told on the main thread, once per port, of a lost
//                         device, with why; the port stays open until closed
//   loss()                what the loss was: a device gone, or a terminal
//                         server's connection closed by it or lost with its link
//   outputHeld()          a terminal server holds our output (flow control)
//   note(text)            a line for the observers (the logs) about this port:
//                         the open one, or else the one Port() names (0: none)
//   addObserver(fn)       told of every open, close, hang-up, note, and bytes
//                         sent and received
//   holdDeliveries()      from now on received blocks are kept, not delivered:
//                         for a step that blocks the loop and looks at what
//                         the adapter says itself (the firmware transfer)
//   takeHeld()            what was kept since the last take, also what a
//                         purge took from the driver meanwhile
//   releaseHeld(first)    delivers `first` and what is still kept as one
//                         block, then delivers as received again
//   dropHeld()            forgets what is kept; delivers as received again
// A purge drops, besides the driver's input, every block already on its way
// to the main thread: only what arrives after it can answer a later wait.
// While deliveries are held, what a purge drops is kept for takeHeld().
//
// The wire clock: the line runs at kBaudRate, 10 bits a byte, and no byte
// can have left before the line had time for it and every byte before it.
// Each write moves the clock on from then (or from now, if the line was
// idle). Buffers a driver cannot see (a pseudo-terminal's, a terminal
// server's, a USB adapter that under-reports its queue) count 0 in
// CommOutQueue(), so the clock is what tells a caller how long the bytes
// still take; an honest count that says more (CTS held off) still wins.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EventLoop.h"

namespace isdnta {

// What a lost port was: a device that hung up or went, or a terminal
// server that closed the connection or whose link died without a word.
enum class PortLoss { Device, ServerClosed, LinkLost };

class PortConnection {
  public:
    virtual ~PortConnection() = default;  // closes the port
    virtual void write(std::string_view bytes) = 0;
    virtual void purgeRx() = 0;
    // `fn` hears, from any thread, what a purge drops from the driver's
    // input, so that a caller that holds deliveries still sees all of it.
    virtual void onPurged(std::function<void(std::string bytes)> fn) { (void)fn; }
    // Hands the sink now what has come in by now: for a driver that has no
    // thread of its own reading while the loop is blocked.
    virtual void deliverDue() {}
    // Bytes written but not yet on the wire: queued here, in the driver and
    // in the kernel's output buffer.
    virtual int outQueue() const = 0;
    // Whether `fn` will be called, from any thread, each time outQueue()
    // falls to 0; without that the queue is polled.
    virtual bool onAllSent(std::function<void()> fn) {
        (void)fn;
        return false;
    }
    // The device hung up, vanished or failed a write: a real loss of the
    // device, never a read that merely found nothing. `fn` is called once,
    // from any thread; a connection that has already failed calls it at once.
    using HangUp = std::function<void(std::string why)>;
    virtual void onHangUp(HangUp fn) { (void)fn; }
    // True once the device is lost (safe from the main thread at any time).
    virtual bool hungUp() const { return false; }
    // What the loss was, once hungUp(); any thread.
    virtual PortLoss loss() const { return PortLoss::Device; }
    // The far end has asked us to hold our output and not yet released it
    // (a terminal server's flow control); what is written waits. Any thread.
    virtual bool outputHeld() const { return false; }
};

// What stands behind a port, for people: a device's name, or an emulated
// adapter's value ("sim,delay=50").
struct PortInfo {
    enum class Kind { None, Device, Emulated };
    Kind kind = Kind::None;
    std::string name;
};

// Why a port could not be opened. Kind None: it opened, or nothing is known.
struct OpenFailure {
    enum class Kind { None, Missing, Permission, Busy, Other };
    Kind kind = Kind::None;
    std::string device;   // the device behind the port
    std::string group;    // Permission: the group that may use the device, if known
    std::string program;  // Busy: the program holding it, if known
    int pid = 0;          // Busy: that program's process id, if known
    std::string detail;   // Other: what the system said
    // Permission: whose the device is and its mode bits, to say what would
    // help when no group may use it; empty and 0 when not known.
    std::string owner, ownerGroup;
    unsigned mode = 0;
    bool operator==(const OpenFailure&) const = default;
};

// Mode bits as a person writes them for chmod: "0600".
inline std::string modeText(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode & 07777);
    return text;
}

class PortProvider {
  public:
    // Called with received bytes; may be called from any thread.
    using Sink = std::function<void(std::string bytes)>;
    virtual ~PortProvider() = default;
    // Null when the port does not exist, is held by someone else, or fails.
    virtual std::unique_ptr<PortConnection> open(int port, Sink sink) = 0;
    // Why the last open() gave null; nothing known by default.
    virtual OpenFailure lastOpenFailure() const { return {}; }
    // What port n stands for; nothing known by default.
    virtual PortInfo portInfo(int port) const {
        (void)port;
        return {};
    }
    // A scan starts: take the machine's devices as they are now (one plugged
    // in or pulled since). Connections already open are not touched.
    virtual void rescan() {}
};

// HangUp carries why; Note is the form's word on a run over this port (where
// it stopped and why), for the logs.
enum class PortEvent { Open, Close, Tx, Rx, HangUp, Note };

class Comm {
  public:
    // The line's rate, 8N1: 11,520 bytes a second.
    static constexpr long kBaudRate = 115200;

    using ReceiveHandler = std::function<void(const std::uint8_t* buf, std::uint16_t count)>;
    using Observer = std::function<void(PortEvent, int port, std::string_view bytes)>;

    Comm(EventLoop& loop, PortProvider& ports);
    ~Comm();
    Comm(const Comm&) = delete;
    Comm& operator=(const Comm&) = delete;

    int Port() const { return port_; }
    void setPort(int n) { port_ = n; }
    bool isOpen() const { return conn_ != nullptr; }
    int openPort() const { return openPort_; }

    bool CommOpen();
    const OpenFailure& lastOpenFailure() const { return failure_; }
    void CommClose();
    void CommWrite(const char* data, std::uint16_t count);
    void CommPurgeRx();
    int CommOutQueue() const;
    Millis wireBacklog() const;
    // `meanwhile` runs after each look at the queue, with what is left in it.
    bool CommWaitSent(Millis stall, const std::function<void(int)>& meanwhile = {},
                      Millis slack = 0);
    void CommDelay(Millis ms) { loop_.sleep(ms); }

    bool hungUp();
    void setOnHangUp(std::function<void(const std::string& why)> fn) { onHangUp_ = std::move(fn); }
    PortLoss loss() const { return conn_ ? conn_->loss() : PortLoss::Device; }
    bool outputHeld() const { return conn_ && conn_->outputHeld(); }
    void note(std::string_view text) const { notify(PortEvent::Note, text); }

    void setOnReceiveData(std::string name, ReceiveHandler fn);
    const std::string& OnReceiveDataName() const { return handlerName_; }

    void addObserver(Observer obs) { observers_.push_back(std::move(obs)); }

    void holdDeliveries();
    std::string takeHeld();
    void releaseHeld(std::string first);
    void dropHeld();

  private:
    struct Shared;
    // Posts one received block, delivered if its port is still the open one
    // and no purge has come since.
    static void postBlock(EventLoop* loop, const std::weak_ptr<Shared>& weak, std::uint64_t gen,
                          std::string bytes);
    void deliver(const std::string& bytes);
    void lost(const std::string& why);
    void notify(PortEvent e, std::string_view bytes) const;

    EventLoop& loop_;
    PortProvider& ports_;
    int port_ = 1;
    int openPort_ = 0;
    std::unique_ptr<PortConnection> conn_;
    OpenFailure failure_;
    std::shared_ptr<Shared> shared_;
    std::string handlerName_;
    ReceiveHandler handler_;
    std::function<void(const std::string&)> onHangUp_;
    bool hangUpTold_ = false;    // this port's loss is in the logs
    bool tellsAllSent_ = false;  // the driver nudges the loop when all is sent
    // When the last byte written can have left, in 1/kBaudRate ms (a byte
    // is 10,000 of them, so the clock never rounds).
    std::int64_t wireFree_ = 0;
    std::vector<Observer> observers_;
};

}  // namespace isdnta
