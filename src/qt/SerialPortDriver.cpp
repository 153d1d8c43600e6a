#include "qt/SerialPortDriver.h"

#include <sys/file.h>
#include <sys/ioctl.h>

#include <QByteArray>
#include <QMetaObject>
#include <QSerialPort>
#include <QThread>
#include <climits>
#include <cstdio>

namespace isdnta::qt {

namespace {

// What ends the connection, in words; null for what does not. A
// pseudo-terminal whose other end closes gives a read error, a USB adapter
// pulled out a resource error.
const char* fatalError(QSerialPort::SerialPortError e) {
    switch (e) {
        case QSerialPort::ResourceError:
            return "device gone";
        case QSerialPort::ReadError:
            return "read failed";
        case QSerialPort::WriteError:
            return "write failed";
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::PermissionError:
        case QSerialPort::UnknownError:
            return "failed";
        default:
            return nullptr;
    }
}

}  // namespace

std::unique_ptr<SerialPortDriver> SerialPortDriver::open(const std::string& device,
                                                         PortProvider::Sink sink) {
    std::unique_ptr<SerialPortDriver> d(new SerialPortDriver(device, std::move(sink)));
    if (!d->start())
        return nullptr;
    return d;
}

SerialPortDriver::SerialPortDriver(std::string device, PortProvider::Sink sink)
    : device_(std::move(device)), sink_(std::move(sink)) {}

SerialPortDriver::~SerialPortDriver() {
    if (!thread_)
        return;
    closed_ = true;
    // Writes still queued to the worker see closed_ and are dropped.
    QMetaObject::invokeMethod(
        port_,
        [this] {
            if (!port_->isOpen())
                return;
            port_->clear(QSerialPort::Output);
            closeOnWorker();
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete port_;  // the worker has ended, so no event can reach it any more
}

bool SerialPortDriver::start() {
    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("serial %1").arg(QString::fromStdString(device_)));
    port_ = new QSerialPort;
    port_->moveToThread(thread_.get());
    thread_->start();
    bool ok = false;
    QMetaObject::invokeMethod(
        port_, [this] { return openOnWorker(); }, Qt::BlockingQueuedConnection, &ok);
    return ok;
}

bool SerialPortDriver::openOnWorker() {
    port_->setPortName(QString::fromStdString(device_));
    port_->setBaudRate(QSerialPort::Baud115200);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::HardwareControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        // A missing device is an ordinary part of a scan; anything else the
        // user may need to fix (permissions, another program).
        if (port_->error() != QSerialPort::DeviceNotFoundError)
            std::fprintf(stderr, "isdnta: cannot open %s: %s\n", device_.c_str(),
                         port_->errorString().toLocal8Bit().constData());
        return false;
    }
    // TIOCEXCL does not stop root, and lock files only stop programs that
    // use them: a held flock on the device stops the rest.
    if (::flock(static_cast<int>(port_->handle()), LOCK_EX | LOCK_NB) != 0) {
        std::fprintf(stderr, "isdnta: cannot open %s: in use by another program\n",
                     device_.c_str());
        port_->close();
        return false;
    }

    {
        const std::lock_guard lock(fdLock_);
        fd_ = static_cast<int>(port_->handle());
    }
    QObject::connect(port_, &QSerialPort::readyRead, port_, [this] {
        const QByteArray b = port_->readAll();
        if (!closed_ && !b.isEmpty())
            sink_(std::string(b.constData(), b.size()));
    });
    QObject::connect(port_, &QSerialPort::bytesWritten, port_,
                     [this] { held_ = port_->bytesToWrite(); });
    QObject::connect(
        port_, &QSerialPort::errorOccurred, port_, [this](QSerialPort::SerialPortError e) {
            if (const char* what = fatalError(e))
                failOnWorker(std::string(what) + " (" + port_->errorString().toStdString() + ")");
        });
    closed_ = false;
    return true;
}

void SerialPortDriver::failOnWorker(const std::string& why) {
    if (closed_.exchange(true))
        return;
    std::fprintf(stderr, "isdnta: %s: %s; port closed\n", device_.c_str(), why.c_str());
    // Not from inside the port's own error signal.
    QMetaObject::invokeMethod(
        port_, [this] { closeOnWorker(); }, Qt::QueuedConnection);
}

void SerialPortDriver::closeOnWorker() {
    {
        // The port tells of its close (aboutToClose) only after its fd is gone.
        const std::lock_guard lock(fdLock_);
        fd_ = -1;
    }
    port_->close();
}

long long SerialPortDriver::kernelQueue() const {
    const std::lock_guard lock(fdLock_);
    int n = 0;
    // A pseudo-terminal always reports 0.
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &n) != 0)
        return 0;
    return n;
}

void SerialPortDriver::write(std::string_view bytes) {
    if (closed_ || bytes.empty())
        return;
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    posted_ += data.size();
    QMetaObject::invokeMethod(
        port_,
        [this, data] {
            if (!closed_) {
                port_->write(data);
                held_ = port_->bytesToWrite();
            }
            // After held_ is up to date: outQueue() may count a block twice
            // for a moment, never not at all.
            posted_ -= data.size();
        },
        Qt::QueuedConnection);
}

void SerialPortDriver::purgeRx() {
    if (closed_)
        return;
    // Queued, not awaited: the form purges after every firmware line, and a
    // round trip to the worker each time adds up over thousands of lines.
    QMetaObject::invokeMethod(
        port_,
        [this] {
            if (port_->isOpen())
                port_->clear(QSerialPort::Input);
        },
        Qt::QueuedConnection);
}

int SerialPortDriver::outQueue() const {
    if (closed_)
        return 0;
    const long long n = posted_ + held_ + kernelQueue();
    return n < 0 ? 0 : n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // namespace isdnta::qt
