// DriverQueue: what a port driver hands its worker thread (the writes and
// purges, in order) and the count of output not yet sent, kept in one place
// for every kind of driver (serial device, network), as DriverCallbacks
// keeps what the worker tells.
//
// How it works: write() and purge() join one ordered list under a lock; the
// first of a batch posts one wake-up to the worker's object, which takes the
// list whole (runOnWorker) and hands each block to the driver's send and
// each purge to its purge, in order. Nothing is queued once the driver's
// closed flag is up, and a block taken after it goes nowhere. While the
// driver's holding() says so the list waits; the driver runs it again when
// that ends. outQueue() adds up what is queued here, what the driver's
// port still holds (its send's answer, and sentOnWorker()) and what the
// kernel has not yet sent (an ioctl on the fd given with setFd(), asked
// from any thread; the fd is cleared, under its lock, before the port
// closes, so a closed fd, whose number may already name another file, is
// never asked). checkSentOnWorker() tells allSent() when all of that is 0;
// for what the kernel still holds it looks again after about the time the
// line needs for those bytes, within the driver's bounds, so a waiting
// thread sleeps instead of polling.
//
// Interface:
//   DriverQueue(closed, callbacks, look)   look: the kernel's count, its bounds
//   start(worker, send, purge, holding)    the worker's object and its handlers
//   write(bytes) / purge() / outQueue()    any thread
//   setFd(fd)                              any thread; -1 before the close
//   runOnWorker() / checkSentOnWorker() / sentOnWorker(held) / dropOnWorker()
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

#include <QByteArray>

#include "ports/DriverCallbacks.h"

class QObject;

namespace isdnta::qt {

class DriverQueue {
  public:
    // How the kernel's count of unsent bytes is asked, and how soon it is
    // asked again: after the line's time for those bytes plus `plusMs`,
    // within [leastMs, mostMs].
    struct KernelLook {
        unsigned long request;  // TIOCOUTQ, SIOCOUTQ
        long long plusMs;
        long long leastMs;
        long long mostMs;
    };
    // Worker: a block into the port; answers what the port still holds.
    using Send = std::function<long long(const QByteArray& bytes)>;

    DriverQueue(const std::atomic<bool>& closed, DriverCallbacks& callbacks, KernelLook look)
        : closed_(closed), callbacks_(callbacks), look_(look) {}
    DriverQueue(const DriverQueue&) = delete;
    DriverQueue& operator=(const DriverQueue&) = delete;

    // Before the first write: where the worker runs and what it does.
    void start(QObject* worker, Send send, std::function<void()> purge,
               std::function<bool()> holding = {});

    void write(std::string_view bytes);
    void purge();
    int outQueue() const;
    void setFd(int fd);

    // Worker thread.
    void runOnWorker();
    void checkSentOnWorker();
    // The port has handed bytes on and holds `held` still.
    void sentOnWorker(long long held);
    // What the port holds, where the driver wrote to it itself.
    void heldOnWorker(long long held) { held_ = held; }
    // The list dropped unsent, as a close drops it.
    void dropOnWorker();

  private:
    // Bytes to write, or a purge of the input, in the order queued.
    struct Op {
        QByteArray bytes;
        bool purge = false;
    };
    void queue(const std::function<void(std::vector<Op>&)>& add);
    long long kernelQueue() const;

    const std::atomic<bool>& closed_;
    DriverCallbacks& callbacks_;
    const KernelLook look_;
    QObject* worker_ = nullptr;
    Send send_;
    std::function<void()> purge_;
    std::function<bool()> holding_;
    std::mutex opsLock_;
    std::vector<Op> ops_;               // for the worker, not taken yet
    std::atomic<long long> posted_{0};  // queued to the worker, not yet in the port
    std::atomic<long long> held_{0};    // in the port's write buffer
    bool kernelLookArmed_ = false;      // worker only: a look at the kernel's count is due
    mutable std::mutex fdLock_;
    int fd_ = -1;
};

}  // namespace isdnta::qt
