// SerialPortDriver: a PortConnection over a real serial device.
//
// How it works: the QSerialPort lives in a worker thread of its own, so that
// output keeps flowing while the main thread sleeps inside the form's waits.
// open() runs on the calling thread and waits for the worker to open the
// device (115200 8N1, RTS/CTS). Before it touches the device it asks
// DeviceCheck whether the device is missing, no serial port, not ours to
// use, held open by another process or locked by a live one (a lock file in
// any format, which the serial library would delete as stale); a
// TerminalHold keeps a device that is no terminal from being opened as a
// port. After the open it takes an exclusive flock, since a program without
// lock files, or root, gets past the lock file and TIOCEXCL. A failed open
// says why (OpenFailure, and a line on stderr but for a missing device).
// Input that was waiting before the open (a late reply to an earlier
// session, another program's traffic) is discarded, in the kernel and in the
// QSerialPort, before the first byte can be received.
// write() copies the bytes and queues them to the worker without waiting
// (DriverQueue, the network driver's too);
// the worker hands them to the QSerialPort in order, which writes them whole.
// purgeRx() is queued the same way: it drops what has come in by the time
// the worker reaches it, behind the writes queued before it, by reading
// all there is (the port's buffer and the kernel's), and tells onPurged's
// function what it dropped. Whatever is
// queued before the worker runs goes in one wake-up of it.
// Received bytes go from the worker straight to the sink. outQueue() adds up
// what is queued to the worker, what the QSerialPort still holds and what the
// kernel has not yet sent (TIOCOUTQ on the device, asked from the calling
// thread). The worker tells onAllSent's function when all of that is 0: when
// the port has handed its last byte to the kernel, and for what the kernel
// still holds, after about the time the line needs for it (checked again
// until it is gone), so a waiting thread sleeps instead of polling. An error
// the port reports is checked against the device itself before it is
// believed: the port reports a read that found nothing (its bytes taken by a
// purge after it woke) as it reports a hang-up. Only a device that polls a
// hang-up, refuses an empty write with EIO, or whose node is gone counts as
// lost; otherwise the error is cleared and reading goes on. A write that
// fails on a present device with anything but EAGAIN counts as a loss too. A
// loss is said once on stderr and told once to the hang-up callback (from the
// worker thread, or at once to a callback given afterwards); the port is then
// closed: later writes go nowhere and nothing more is received. The
// destructor closes the device, discarding unsent output, and stops the
// thread.
//
// Interface:
//   SerialPortDriver::open(device, sink, why)   null when the device cannot
//                                                be had; *why says why
//   write(bytes) / purgeRx() / outQueue()       as PortConnection
//   onAllSent(fn)                               as PortConnection (true)
//   onHangUp(fn) / hungUp()                     as PortConnection
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <QSerialPort>

#include "platform/Comm.h"
#include "ports/DriverCallbacks.h"
#include "ports/DriverQueue.h"

class QThread;

namespace isdnta::qt {

class SerialPortDriver : public PortConnection {
  public:
    static std::unique_ptr<SerialPortDriver> open(const std::string& device,
                                                  PortProvider::Sink sink,
                                                  OpenFailure* why = nullptr);
    ~SerialPortDriver() override;
    SerialPortDriver(const SerialPortDriver&) = delete;
    SerialPortDriver& operator=(const SerialPortDriver&) = delete;

    void write(std::string_view bytes) override;
    void purgeRx() override;
    void onPurged(std::function<void(std::string)> fn) override;
    int outQueue() const override;
    bool onAllSent(std::function<void()> fn) override;
    void onHangUp(HangUp fn) override;
    bool hungUp() const override { return callbacks_.hungUp(); }

    // False once the device has vanished or failed.
    bool isAlive() const { return !closed_; }

  private:
    SerialPortDriver(std::string device, PortProvider::Sink sink);
    bool start();         // main thread: runs openOnWorker() and waits
    bool openOnWorker();  // worker thread
    OpenFailure failureAfterOpenError() const;
    void receiveOnWorker();
    void errorOnWorker(QSerialPort::SerialPortError error);
    bool deviceLost() const;
    void resumeOnWorker();
    void failOnWorker(const std::string& why);
    void closeOnWorker();  // the one way the port closes once open
    void purgeOnWorker();

    std::string device_;
    std::string opened_;  // the device node itself, links followed
    PortProvider::Sink sink_;
    OpenFailure failure_;  // why the open failed; written by the worker before open() returns
    std::unique_ptr<QThread> thread_;
    QSerialPort* port_ = nullptr;  // belongs to the worker thread
    std::atomic<bool> closed_{true};
    DriverCallbacks callbacks_;
    DriverQueue queue_;  // the writes and purges for the worker, what is unsent
};

}  // namespace isdnta::qt
