// NetPortDriver: a PortConnection over a TCP connection to a terminal server.
//
// How it works: as SerialPortDriver, the socket lives in a worker thread of
// its own, so output keeps flowing while the main thread sleeps inside the
// form's waits. open() connects from the worker and waits at most
// kConnectMs, the main thread sleeping on the form's loop meanwhile, so that
// a signal ends the open at once (the worker's wait is cut short); a name that does not resolve, a
// refusal or the time running out fails the open with OpenFailure::Kind::Other and the system's
// words (said on stderr too, as a local port's failure is). write() and purgeRx() join one ordered
// list that the worker takes whole, the first of a batch waking it. A purge drops what has come in
// by then: the socket's buffer and what the kernel holds, read without waiting, told to onPurged's
// function. outQueue() is what is queued to the worker, what the socket still holds and what the
// kernel has not yet had acknowledged (SIOCOUTQ); what the terminal server holds for its own line
// is beyond our sight (Comm's wire clock stands in for it). The worker tells onAllSent's function
// when that is 0, looking at the kernel's count again after about the time the line needs for it.
// The server closing the connection or any socket error once open is a loss: said once on stderr,
// told once to the hang-up callback, and kept as what it was (loss(): the
// server closed it, or the link was lost); later writes go nowhere. Keep-alive
// probes find a link that died quietly while idle (about 5 s), a loss too;
// with bytes waiting, the form's bound on a queue that does not move
// decides, as on a local line held off by CTS. The list and the count of
// unsent output are DriverQueue's, as a local port's are.
//
// tcp:// is raw: the bytes go through unchanged. rfc2217:// speaks telnet
// with the COM port option through Rfc2217Client: the open sends its opening
// and succeeds only once the server has agreed to it and confirmed the line
// as asked, within the same kConnectMs, else fails with the client's why();
// data before then is dropped, as a local port drops what waited before it.
// Each read is fed to the client, its data given on and its answers sent;
// writes go out encoded (each 0xFF doubled); a purge also asks the server to
// drop what it holds from the line; and while the server has asked us to
// hold our output (flow control suspended), the writes wait in the list
// and outputHeld() says so.
//
// A connection may outlive its open, for the next open of the same URL
// (QtPorts keeps it): park() ends the open as a close does (output still
// queued to the worker dropped, the callbacks let go, what comes in read
// for telnet and dropped) and keeps the connection only where it is fit to
// go on: still connected, the socket holding none of our output, the line
// as confirmed and not suspended; else the caller closes it. A kept
// connection closes itself after `idleMs`. reuse(sink) begins the next
// open: what has come in meanwhile is dropped, as a local port's open drops
// what waited; false when the connection has ended or is no longer fit.
//
// Interface:
//   NetPortDriver::open(url, sink, why, loop)
//                                         null when the server cannot be had
//   park(idleMs) / reuse(sink)            one connection for several opens
//   write / purgeRx / outQueue / onAllSent / onHangUp / hungUp / loss /
//   outputHeld: PortConnection
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <QByteArray>

#include "platform/Comm.h"
#include "ports/DriverCallbacks.h"
#include "ports/DriverQueue.h"
#include "transport/PortUrl.h"
#include "transport/Rfc2217.h"

class QDeadlineTimer;
class QThread;
class QTcpSocket;

namespace isdnta::qt {

class NetPortDriver : public PortConnection {
  public:
    static constexpr int kConnectMs = 3000;

    // With a loop, the main thread sleeps on it meanwhile, and a signal
    // (stopping()) ends the open at once.
    static std::unique_ptr<NetPortDriver> open(const PortUrl& url, PortProvider::Sink sink,
                                               OpenFailure* why = nullptr,
                                               EventLoop* loop = nullptr);
    ~NetPortDriver() override;
    NetPortDriver(const NetPortDriver&) = delete;
    bool park(int idleMs);
    bool reuse(PortProvider::Sink sink);
    NetPortDriver& operator=(const NetPortDriver&) = delete;

    void write(std::string_view bytes) override;
    void purgeRx() override;
    void onPurged(std::function<void(std::string)> fn) override;
    int outQueue() const override;
    bool onAllSent(std::function<void()> fn) override;
    void onHangUp(HangUp fn) override;
    bool hungUp() const override { return callbacks_.hungUp(); }
    PortLoss loss() const override { return loss_; }
    bool outputHeld() const override { return suspended_; }

  private:
    NetPortDriver(PortUrl url, PortProvider::Sink sink);
    bool openOnWorker();
    void abandonOpen();
    bool waitConnectedOnWorker(const QDeadlineTimer& deadline);
    bool negotiateOnWorker(int deadlineMs);
    bool failOpenOnWorker(const std::string& detail);
    bool fitToKeepOnWorker() const;
    QByteArray takeInputOnWorker(bool* ended = nullptr);
    void sendOnWorker(const std::string& bytes);
    std::string dataOf(const QByteArray& received);
    void receiveOnWorker();
    bool holdingOutput() const;
    void failOnWorker(PortLoss loss, const std::string& why);
    void purgeOnWorker();

    PortUrl url_;
    std::string name_;  // the URL, for people
    PortProvider::Sink sink_;
    std::optional<Rfc2217Client> telnet_;  // rfc2217:// only; the worker's
    OpenFailure failure_;
    std::unique_ptr<QThread> thread_;
    QTcpSocket* socket_ = nullptr;  // belongs to the worker thread
    std::atomic<bool> closed_{true};
    std::atomic<PortLoss> loss_{PortLoss::Device};
    std::atomic<bool> suspended_{false};  // the worker's telnet_ says so, for other threads
    DriverCallbacks callbacks_;
    DriverQueue queue_;                   // the writes and purges for the worker, what is unsent
    unsigned parkings_ = 0;               // the worker's: an idle close is for its own parking only
    std::atomic<bool> abandoned_{false};  // the program is ending: the open gives up
    std::mutex openingLock_;              // openingFd_ is cleared before the socket closes
    int openingFd_ = -1;                  // the socket while the open waits on it
};

}  // namespace isdnta::qt
