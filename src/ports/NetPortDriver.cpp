#include "ports/NetPortDriver.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <future>
#include <utility>

#include "platform/Say.h"

namespace isdnta::qt {

namespace {
// What the kernel holds unacknowledged is looked at again after about the
// time the server's line needs for it (acknowledgements on a LAN come
// sooner), within these bounds: a long wait costs no processor.
constexpr long long kLeastKernelLookMs = 2;
constexpr long long kMostKernelLookMs = 100;

std::string seconds(int ms) {
    return std::to_string(ms / 1000) + " s";
}

constexpr const char* kAbandoned = "the program is ending";

std::string noAnswer() {
    return "no answer within " + seconds(NetPortDriver::kConnectMs);
}

// A link that dies without a word (a cable out, a server switched off) is a
// loss once keep-alive probes go unanswered while idle: 2 s quiet, then 3
// probes a second apart. No TCP_USER_TIMEOUT: with bytes waiting, a server
// whose line is held off closes its window, which that would end too; the
// form's own bound on a queue that does not move decides, as on a local line.
void watchForDeadLink(int fd) {
    const int on = 1, idle = 2, interval = 1, probes = 3;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}
}  // namespace

std::unique_ptr<NetPortDriver> NetPortDriver::open(const PortUrl& url, PortProvider::Sink sink,
                                                   OpenFailure* why, EventLoop* loop) {
    std::unique_ptr<NetPortDriver> d(new NetPortDriver(url, std::move(sink)));
    d->thread_ = std::make_unique<QThread>();
    d->thread_->setObjectName(QString::fromStdString("net " + d->name_));
    d->socket_ = new QTcpSocket;
    d->socket_->moveToThread(d->thread_.get());
    NetPortDriver* raw = d.get();
    d->queue_.start(
        d->socket_,
        [raw](const QByteArray& bytes) {
            const std::string_view data(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            raw->sendOnWorker(raw->telnet_ ? Rfc2217Client::encode(data) : std::string(data));
            return raw->socket_->bytesToWrite();
        },
        [raw] { raw->purgeOnWorker(); }, [raw] { return raw->holdingOutput(); });
    d->thread_->start();
    auto opened = std::make_shared<std::promise<bool>>();
    std::future<bool> result = opened->get_future();
    QMetaObject::invokeMethod(
        d->socket_,
        [raw, opened, loop] {
            opened->set_value(raw->openOnWorker());
            if (loop)
                loop->nudge();
        },
        Qt::QueuedConnection);
    // The main thread sleeps as in the form's other waits, so a signal
    // meanwhile ends the open at once instead of after up to 3 s.
    constexpr int kOpenLookMs = 50;
    while (loop && result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        if (loop->stopping()) {
            raw->abandonOpen();
            break;
        }
        loop->sleepUntilNudged(kOpenLookMs);
    }
    const bool ok = result.get();
    if (why)
        *why = ok ? OpenFailure{} : d->failure_;
    return ok ? std::move(d) : nullptr;
}

// From the main thread: the worker's blocking wait for the server is cut
// short (shutdown wakes a connect or a read in progress on any thread).
void NetPortDriver::abandonOpen() {
    abandoned_ = true;
    {
        const std::lock_guard lock(openingLock_);
        if (openingFd_ >= 0)
            ::shutdown(openingFd_, SHUT_RDWR);
    }
    // Wakes the worker's wait for the connection.
    QMetaObject::invokeMethod(
        socket_, [] {}, Qt::QueuedConnection);
}

// The connection made, driven by the worker's own events (a timed-out
// waitForConnected would drop the attempt, so it cannot be waited in
// slices); false at the deadline, on an error or once the open is given up.
bool NetPortDriver::waitConnectedOnWorker(const QDeadlineTimer& deadline) {
    QTimer wake;  // the deadline ends the wait for events
    wake.setSingleShot(true);
    wake.start(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
    QAbstractEventDispatcher* events = QThread::currentThread()->eventDispatcher();
    while (socket_->state() != QAbstractSocket::ConnectedState) {
        if (abandoned_ || deadline.hasExpired() ||
            socket_->state() == QAbstractSocket::UnconnectedState)
            return false;
        events->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

NetPortDriver::NetPortDriver(PortUrl url, PortProvider::Sink sink)
    : url_(std::move(url)),
      name_(portUrlText(url_)),
      sink_(std::move(sink)),
      queue_(closed_, callbacks_, {SIOCOUTQ, 0, kLeastKernelLookMs, kMostKernelLookMs}) {}

NetPortDriver::~NetPortDriver() {
    closed_ = true;
    QMetaObject::invokeMethod(
        socket_,
        [this] {
            queue_.setFd(-1);
            socket_->abort();
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete socket_;
}

bool NetPortDriver::openOnWorker() {
    QDeadlineTimer deadline(kConnectMs);
    socket_->connectToHost(QString::fromStdString(url_.host), static_cast<quint16>(url_.port));
    const bool connected = waitConnectedOnWorker(deadline);
    if (abandoned_)
        return failOpenOnWorker(kAbandoned);
    if (!connected)
        return failOpenOnWorker(socket_->state() != QAbstractSocket::UnconnectedState
                                    ? noAnswer()
                                    : socket_->errorString().toStdString());
    {
        // The negotiation's reads wait on it; a shutdown cuts them short.
        const std::lock_guard lock(openingLock_);
        openingFd_ = static_cast<int>(socket_->socketDescriptor());
        if (abandoned_)
            ::shutdown(openingFd_, SHUT_RDWR);
    }
    // Each firmware line goes out at once, not held back for the next.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const int fd = static_cast<int>(socket_->socketDescriptor());
    watchForDeadLink(fd);
    if (url_.kind == PortUrl::Kind::Rfc2217 &&
        !negotiateOnWorker(static_cast<int>(deadline.remainingTime())))
        return false;
    queue_.setFd(fd);
    {
        const std::lock_guard lock(openingLock_);
        openingFd_ = -1;
    }
    QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { receiveOnWorker(); });
    QObject::connect(socket_, &QTcpSocket::bytesWritten, socket_,
                     [this] { queue_.sentOnWorker(socket_->bytesToWrite()); });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_, [this] {
        if (socket_->error() == QAbstractSocket::RemoteHostClosedError)
            failOnWorker(PortLoss::ServerClosed, "the server closed the connection");
        else
            failOnWorker(PortLoss::LinkLost,
                         "the connection was lost (" + socket_->errorString().toStdString() + ")");
    });
    QObject::connect(socket_, &QTcpSocket::disconnected, socket_, [this] {
        failOnWorker(PortLoss::ServerClosed, "the server closed the connection");
    });
    closed_ = false;
    return true;
}

// Telnet's options and the line's settings, until the server has agreed and
// confirmed them. Data that comes meanwhile is dropped: as at a local port's
// open, what the line held before it was ready is not this session's.
bool NetPortDriver::negotiateOnWorker(int deadlineMs) {
    telnet_.emplace();
    QDeadlineTimer deadline(deadlineMs);
    sendOnWorker(Rfc2217Client::opening());
    while (telnet_->state() == Rfc2217Client::State::Waiting) {
        if (deadline.hasExpired())
            return failOpenOnWorker(telnet_->why() + " within " + seconds(kConnectMs));
        const bool read = socket_->waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        if (abandoned_)
            return failOpenOnWorker(kAbandoned);
        if (!read && socket_->error() != QAbstractSocket::SocketTimeoutError)
            return failOpenOnWorker(socket_->error() == QAbstractSocket::RemoteHostClosedError
                                        ? "the server closed the connection"
                                        : socket_->errorString().toStdString());
        dataOf(socket_->readAll());
    }
    if (telnet_->state() == Rfc2217Client::State::Refused)
        return failOpenOnWorker(telnet_->why());
    return true;
}

bool NetPortDriver::park(int idleMs) {
    closed_ = true;  // writes from now on go nowhere, data is dropped
    callbacks_.onHangUp(nullptr);
    callbacks_.onAllSent(nullptr);
    callbacks_.onPurged(nullptr);
    bool kept = false;
    QMetaObject::invokeMethod(
        socket_,
        [this, idleMs] {
            queue_.dropOnWorker();
            // Output the socket still holds cannot be taken back: a close drops it.
            if (!fitToKeepOnWorker() || socket_->bytesToWrite() > 0)
                return false;
            const unsigned parking = ++parkings_;
            QTimer::singleShot(idleMs, socket_, [this, parking] {
                if (parkings_ != parking)
                    return;
                queue_.setFd(-1);
                socket_->abort();
            });
            return true;
        },
        Qt::BlockingQueuedConnection, &kept);
    return kept;
}

bool NetPortDriver::reuse(PortProvider::Sink sink) {
    bool ok = false;
    QMetaObject::invokeMethod(
        socket_,
        [this, &sink] {
            ++parkings_;  // no idle close now
            if (socket_->state() != QAbstractSocket::ConnectedState)
                return false;
            bool ended = false;
            // Telnet's commands among it are still read, so none is lost.
            dataOf(takeInputOnWorker(&ended));
            if (ended || !fitToKeepOnWorker())
                return false;
            sink_ = std::move(sink);
            closed_ = false;
            return true;
        },
        Qt::BlockingQueuedConnection, &ok);
    return ok;
}

bool NetPortDriver::fitToKeepOnWorker() const {
    if (socket_->state() != QAbstractSocket::ConnectedState || callbacks_.hungUp())
        return false;
    return !telnet_ || (telnet_->state() == Rfc2217Client::State::Ready && !holdingOutput());
}

// What has come in by now, the socket's buffer and the kernel's, read
// without waiting; `ended` tells whether the server has closed its side.
QByteArray NetPortDriver::takeInputOnWorker(bool* ended) {
    QByteArray received = socket_->readAll();
    const int fd = static_cast<int>(socket_->socketDescriptor());
    char more[4096];
    ssize_t n = 0;
    while ((n = ::recv(fd, more, sizeof more, MSG_DONTWAIT)) > 0)
        received.append(more, n);
    if (ended)
        *ended = n == 0;
    return received;
}

bool NetPortDriver::failOpenOnWorker(const std::string& detail) {
    // An open the program gave up on is no news to the user.
    if (!abandoned_)
        say("isdnta: cannot open " + name_ + ": " + detail);
    OpenFailure failure;
    failure.kind = OpenFailure::Kind::Other;
    failure.device = name_;
    failure.detail = detail;
    failure_ = failure;
    {
        const std::lock_guard lock(openingLock_);
        openingFd_ = -1;
    }
    socket_->abort();
    return false;
}

// What the server sent, as the adapter's bytes: through the telnet client,
// whose answers go back at once, on an rfc2217:// port; as it is on tcp://.
std::string NetPortDriver::dataOf(const QByteArray& received) {
    std::string bytes(received.constData(), static_cast<std::size_t>(received.size()));
    if (!telnet_)
        return bytes;
    std::string data = telnet_->feed(bytes);
    sendOnWorker(telnet_->takeReplies());
    suspended_ = holdingOutput();
    return data;
}

void NetPortDriver::sendOnWorker(const std::string& bytes) {
    if (bytes.empty())
        return;
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_->flush();
    queue_.heldOnWorker(socket_->bytesToWrite());
}

void NetPortDriver::receiveOnWorker() {
    const bool held = holdingOutput();
    std::string data = dataOf(socket_->readAll());
    if (!closed_ && !data.empty())
        sink_(std::move(data));
    if (held && !holdingOutput())
        queue_.runOnWorker();
}

// The server asked us to wait before sending more (RFC 2217 flow control).
bool NetPortDriver::holdingOutput() const {
    return telnet_ && telnet_->confirmed().suspended;
}

void NetPortDriver::failOnWorker(PortLoss loss, const std::string& why) {
    if (closed_.exchange(true))
        return;
    loss_ = loss;
    say("isdnta: " + name_ + ": " + why + "; port closed");
    callbacks_.lost(why);
    callbacks_.allSent();  // nothing is left to send
}

void NetPortDriver::onHangUp(HangUp fn) {
    callbacks_.onHangUp(std::move(fn));
}

void NetPortDriver::write(std::string_view bytes) {
    queue_.write(bytes);
}

void NetPortDriver::purgeRx() {
    queue_.purge();
}

void NetPortDriver::purgeOnWorker() {
    if (closed_)
        return;
    if (telnet_)
        sendOnWorker(Rfc2217Client::purgeRx());
    // Telnet's commands among them are still read, so none is lost.
    std::string dropped = dataOf(takeInputOnWorker());
    if (dropped.empty())
        return;
    callbacks_.purged(std::move(dropped));
}

void NetPortDriver::onPurged(std::function<void(std::string)> fn) {
    callbacks_.onPurged(std::move(fn));
}

bool NetPortDriver::onAllSent(std::function<void()> fn) {
    callbacks_.onAllSent(std::move(fn));
    return true;
}

int NetPortDriver::outQueue() const {
    return queue_.outQueue();
}

}  // namespace isdnta::qt
