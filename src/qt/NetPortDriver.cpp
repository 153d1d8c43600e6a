#include "qt/NetPortDriver.h"

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <QMetaObject>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <climits>
#include <cstdio>
#include <utility>

namespace isdnta::qt {

namespace {
// What the kernel holds unacknowledged is looked at again this often.
constexpr int kKernelLookMs = 2;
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
    socket_->connectToHost(QString::fromStdString(url_.host), static_cast<quint16>(url_.port));
    if (!socket_->waitForConnected(kConnectMs)) {
        const std::string detail =
            socket_->error() == QAbstractSocket::SocketTimeoutError
                ? "no answer within " + std::to_string(kConnectMs / 1000) + " s"
                : socket_->errorString().toStdString();
        std::fprintf(stderr, "isdnta: cannot open %s: %s\n", name_.c_str(), detail.c_str());
        failure_ = {OpenFailure::Kind::Other, name_, {}, {}, 0, detail};
        socket_->abort();
        return false;
    }
    // Each firmware line goes out at once, not held back for the next.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    {
        const std::lock_guard lock(fdLock_);
        fd_ = static_cast<int>(socket_->socketDescriptor());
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

void NetPortDriver::receiveOnWorker() {
    const QByteArray b = socket_->readAll();
    if (!closed_ && !b.isEmpty())
        sink_(std::string(b.constData(), static_cast<std::size_t>(b.size())));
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
            socket_->write(op.bytes);
            socket_->flush();
            held_ = socket_->bytesToWrite();
        }
        posted_ -= op.bytes.size();
    }
    checkSentOnWorker();
}

void NetPortDriver::purgeOnWorker() {
    if (closed_)
        return;
    std::string dropped;
    const QByteArray b = socket_->readAll();
    dropped.append(b.constData(), static_cast<std::size_t>(b.size()));
    const int fd = static_cast<int>(socket_->socketDescriptor());
    char more[4096];
    for (ssize_t n; (n = ::recv(fd, more, sizeof more, MSG_DONTWAIT)) > 0;)
        dropped.append(more, static_cast<std::size_t>(n));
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
    if (kernelQueue() <= 0) {
        callbacks_.allSent();
        return;
    }
    // No signal says when the peer has acknowledged the bytes.
    kernelLookArmed_ = true;
    QTimer::singleShot(kKernelLookMs, socket_, [this] {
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
