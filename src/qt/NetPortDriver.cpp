#include "qt/NetPortDriver.h"

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <utility>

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
                                                   OpenFailure* why) {
    std::unique_ptr<NetPortDriver> d(new NetPortDriver(url, std::move(sink)));
    d->thread_ = std::make_unique<QThread>();
    d->thread_->setObjectName(QString::fromStdString("net " + d->name_));
    d->socket_ = new QTcpSocket;
    d->socket_->moveToThread(d->thread_.get());
    d->thread_->start();
    bool ok = false;
    NetPortDriver* raw = d.get();
    QMetaObject::invokeMethod(
        d->socket_, [raw] { return raw->openOnWorker(); }, Qt::BlockingQueuedConnection, &ok);
    if (why)
        *why = ok ? OpenFailure{} : d->failure_;
    return ok ? std::move(d) : nullptr;
}

NetPortDriver::NetPortDriver(PortUrl url, PortProvider::Sink sink)
    : url_(std::move(url)), name_(portUrlText(url_)), sink_(std::move(sink)) {}

NetPortDriver::~NetPortDriver() {
    closed_ = true;
    QMetaObject::invokeMethod(
        socket_,
        [this] {
            {
                const std::lock_guard lock(fdLock_);
                fd_ = -1;
            }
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
    if (!socket_->waitForConnected(kConnectMs))
        return failOpenOnWorker(socket_->error() == QAbstractSocket::SocketTimeoutError
                                    ? noAnswer()
                                    : socket_->errorString().toStdString());
    // Each firmware line goes out at once, not held back for the next.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const int fd = static_cast<int>(socket_->socketDescriptor());
    watchForDeadLink(fd);
    if (url_.kind == PortUrl::Kind::Rfc2217 &&
        !negotiateOnWorker(static_cast<int>(deadline.remainingTime())))
        return false;
    {
        const std::lock_guard lock(fdLock_);
        fd_ = fd;
    }
    QObject::connect(socket_, &QTcpSocket::readyRead, socket_, [this] { receiveOnWorker(); });
    QObject::connect(socket_, &QTcpSocket::bytesWritten, socket_, [this] {
        held_ = socket_->bytesToWrite();
        checkSentOnWorker();
    });
    QObject::connect(socket_, &QTcpSocket::errorOccurred, socket_, [this] {
        failOnWorker(socket_->error() == QAbstractSocket::RemoteHostClosedError
                         ? "the server closed the connection"
                         : "the connection was lost (" + socket_->errorString().toStdString() +
                               ")");
    });
    QObject::connect(socket_, &QTcpSocket::disconnected, socket_,
                     [this] { failOnWorker("the server closed the connection"); });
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
        if (!socket_->waitForReadyRead(static_cast<int>(deadline.remainingTime())) &&
            socket_->error() != QAbstractSocket::SocketTimeoutError)
            return failOpenOnWorker(socket_->error() == QAbstractSocket::RemoteHostClosedError
                                        ? "the server closed the connection"
                                        : socket_->errorString().toStdString());
        dataOf(socket_->readAll());
    }
    if (telnet_->state() == Rfc2217Client::State::Refused)
        return failOpenOnWorker(telnet_->why());
    return true;
}

bool NetPortDriver::failOpenOnWorker(const std::string& detail) {
    std::fprintf(stderr, "isdnta: cannot open %s: %s\n", name_.c_str(), detail.c_str());
    failure_ = {OpenFailure::Kind::Other, name_, {}, {}, 0, detail};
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
    return data;
}

void NetPortDriver::sendOnWorker(const std::string& bytes) {
    if (bytes.empty())
        return;
    socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_->flush();
    held_ = socket_->bytesToWrite();
}

void NetPortDriver::receiveOnWorker() {
    const bool held = holdingOutput();
    std::string data = dataOf(socket_->readAll());
    if (!closed_ && !data.empty())
        sink_(std::move(data));
    if (held && !holdingOutput())
        runOpsOnWorker();
}

// The server asked us to wait before sending more (RFC 2217 flow control).
bool NetPortDriver::holdingOutput() const {
    return telnet_ && telnet_->confirmed().suspended;
}

void NetPortDriver::failOnWorker(const std::string& why) {
    if (closed_.exchange(true))
        return;
    std::fprintf(stderr, "isdnta: %s: %s; port closed\n", name_.c_str(), why.c_str());
    callbacks_.lost(why);
    callbacks_.allSent();  // nothing is left to send
}

void NetPortDriver::onHangUp(HangUp fn) {
    callbacks_.onHangUp(std::move(fn));
}

void NetPortDriver::write(std::string_view bytes) {
    if (closed_ || bytes.empty())
        return;
    posted_ += static_cast<long long>(bytes.size());
    bool first = false;
    {
        const std::lock_guard lock(opsLock_);
        first = ops_.empty();
        if (ops_.empty() || ops_.back().purge)
            ops_.push_back({});
        ops_.back().bytes.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    if (first)
        QMetaObject::invokeMethod(
            socket_, [this] { runOpsOnWorker(); }, Qt::QueuedConnection);
}

void NetPortDriver::purgeRx() {
    if (closed_)
        return;
    bool first = false;
    {
        const std::lock_guard lock(opsLock_);
        first = ops_.empty();
        ops_.push_back({{}, true});
    }
    if (first)
        QMetaObject::invokeMethod(
            socket_, [this] { runOpsOnWorker(); }, Qt::QueuedConnection);
}

void NetPortDriver::runOpsOnWorker() {
    if (holdingOutput())
        return;  // the list waits; the server's resume runs it
    std::vector<Op> ops;
    {
        const std::lock_guard lock(opsLock_);
        ops.swap(ops_);
    }
    for (const Op& op : ops) {
        if (op.purge) {
            purgeOnWorker();
            continue;
        }
        if (!closed_) {
            const std::string_view bytes(op.bytes.constData(),
                                         static_cast<std::size_t>(op.bytes.size()));
            sendOnWorker(telnet_ ? Rfc2217Client::encode(bytes) : std::string(bytes));
        }
        posted_ -= op.bytes.size();
    }
    checkSentOnWorker();
}

void NetPortDriver::purgeOnWorker() {
    if (closed_)
        return;
    if (telnet_)
        sendOnWorker(Rfc2217Client::purgeRx());
    QByteArray received = socket_->readAll();
    const int fd = static_cast<int>(socket_->socketDescriptor());
    char more[4096];
    for (ssize_t n; (n = ::recv(fd, more, sizeof more, MSG_DONTWAIT)) > 0;)
        received.append(more, n);
    // Telnet's commands among them are still read, so none is lost.
    std::string dropped = dataOf(received);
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

void NetPortDriver::checkSentOnWorker() {
    if (posted_ + held_ > 0 || kernelLookArmed_)
        return;
    const long long kernel = kernelQueue();
    if (kernel <= 0) {
        callbacks_.allSent();
        return;
    }
    // No signal says when the peer has acknowledged the bytes.
    const long long ms =
        std::clamp(kernel * 10 * 1000 / Comm::kBaudRate, kLeastKernelLookMs, kMostKernelLookMs);
    kernelLookArmed_ = true;
    QTimer::singleShot(std::chrono::milliseconds(ms), socket_, [this] {
        kernelLookArmed_ = false;
        if (!closed_)
            checkSentOnWorker();
    });
}

long long NetPortDriver::kernelQueue() const {
    const std::lock_guard lock(fdLock_);
    int n = 0;
    if (fd_ < 0 || ::ioctl(fd_, SIOCOUTQ, &n) != 0)
        return 0;
    return n;
}

int NetPortDriver::outQueue() const {
    if (closed_)
        return 0;
    const long long n = posted_ + held_ + kernelQueue();
    return n < 0 ? 0 : n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // namespace isdnta::qt
