#include "ports/SerialPortDriver.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <QByteArray>
#include <QMetaObject>
#include <QSerialPort>
#include <QThread>
#include <cerrno>

#include "platform/DeviceCheck.h"
#include "platform/Say.h"

namespace isdnta::qt {

namespace {

// The line as opened: 8N1 at the rate the wire clock counts with.
static_assert(QSerialPort::Baud115200 == Comm::kBaudRate);
// What the kernel holds is looked at again at least this often.
constexpr long long kMostKernelLookMs = 100;

// The errors that may mean the device is gone. Which of them really does is
// asked of the system (deviceLost), not read from the error: a read that
// found nothing is reported just like a hang-up.
bool mayBeLost(QSerialPort::SerialPortError error) {
    switch (error) {
        case QSerialPort::ResourceError:
        case QSerialPort::ReadError:
        case QSerialPort::WriteError:
        case QSerialPort::DeviceNotFoundError:
        case QSerialPort::PermissionError:
        case QSerialPort::UnknownError:
            return true;
        default:
            return false;
    }
}

// A write wakes this thread, and on a busy machine the system would give it
// the writer's processor at once: during a firmware transfer that stopped
// the form one line in five for some 80 us. A batch thread does not preempt
// anyone on wake-up: it runs on a free processor if there is one, otherwise
// once the writer blocks (the pause after the line) or at the next tick;
// what it does is never due within microseconds.
void yieldOnWakeUp() {
    sched_param none{};
    ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &none);
}

}  // namespace

std::unique_ptr<SerialPortDriver> SerialPortDriver::open(const std::string& device,
                                                         PortProvider::Sink sink,
                                                         OpenFailure* why) {
    std::unique_ptr<SerialPortDriver> d(new SerialPortDriver(device, std::move(sink)));
    const bool ok = d->start();
    if (why)
        *why = ok ? OpenFailure{} : d->failure_;
    if (!ok)
        return nullptr;
    return d;
}

SerialPortDriver::SerialPortDriver(std::string device, PortProvider::Sink sink)
    : device_(std::move(device)),
      sink_(std::move(sink)),
      queue_(closed_, callbacks_, {TIOCOUTQ, 1, 1, kMostKernelLookMs}) {}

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
    queue_.start(
        port_,
        [this](const QByteArray& bytes) {
            port_->write(bytes);
            return port_->bytesToWrite();
        },
        [this] { purgeOnWorker(); });
    thread_->start();
    bool ok = false;
    QMetaObject::invokeMethod(
        port_, [this] { return openOnWorker(); }, Qt::BlockingQueuedConnection, &ok);
    return ok;
}

bool SerialPortDriver::openOnWorker() {
    yieldOnWakeUp();
    auto refuse = [this](OpenFailure f) {
        // A missing device is an ordinary part of a scan; anything else the
        // user may need to fix.
        if (f.kind != OpenFailure::Kind::Missing)
            say("isdnta: cannot open " + device_ + ": " + describe(f));
        failure_ = std::move(f);
        return false;
    };
    // Before the open: opening a terminal another program uses would change
    // its line settings under it, and the serial library would delete a live
    // program's lock file that it takes for stale.
    if (OpenFailure f = checkDevice(device_); f.kind != OpenFailure::Kind::None)
        return refuse(std::move(f));

    opened_ = realDevice(device_);
    // isatty() has the last word on what the kernel's table did not tell;
    // held until the port has opened, so that its close drops no line.
    const TerminalHold hold(device_);
    if (OpenFailure f = hold.failure(); f.kind != OpenFailure::Kind::None)
        return refuse(std::move(f));
    port_->setPortName(QString::fromStdString(opened_));
    port_->setBaudRate(QSerialPort::Baud115200);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::HardwareControl);
    if (!port_->open(QIODevice::ReadWrite))
        return refuse(failureAfterOpenError());
    // TIOCEXCL does not stop root, and lock files only stop programs that
    // use them: a held flock on the device stops the rest.
    if (::flock(static_cast<int>(port_->handle()), LOCK_EX | LOCK_NB) != 0) {
        port_->close();
        OpenFailure f;
        f.kind = OpenFailure::Kind::Busy;
        f.device = device_;
        return refuse(std::move(f));
    }
    // Nothing is read before this returns, so whatever was waiting goes
    // unseen: the kernel's queue, and anything the port took in while opening.
    ::tcflush(static_cast<int>(port_->handle()), TCIFLUSH);
    port_->clear(QSerialPort::Input);

    queue_.setFd(static_cast<int>(port_->handle()));
    QObject::connect(port_, &QSerialPort::readyRead, port_, [this] { receiveOnWorker(); });
    QObject::connect(port_, &QSerialPort::bytesWritten, port_,
                     [this] { queue_.sentOnWorker(port_->bytesToWrite()); });
    QObject::connect(port_, &QSerialPort::errorOccurred, port_,
                     [this](QSerialPort::SerialPortError e) { errorOnWorker(e); });
    closed_ = false;
    return true;
}

// The system's view first, lock files included: the serial library reports
// a held lock file, TIOCEXCL and EACCES alike as permission errors.
OpenFailure SerialPortDriver::failureAfterOpenError() const {
    OpenFailure f = checkDevice(device_);
    if (f.kind != OpenFailure::Kind::None)
        return f;
    const QSerialPort::SerialPortError error = port_->error();
    if (error == QSerialPort::DeviceNotFoundError) {
        f.kind = OpenFailure::Kind::Missing;
        return f;
    }
    f = probeOpen(device_);
    if (f.kind != OpenFailure::Kind::None)
        return f;
    // The device opens after all: what stopped the library was a lock file,
    // or something only it knows of.
    if (error == QSerialPort::PermissionError) {
        f.kind = OpenFailure::Kind::Busy;
    } else {
        f.kind = OpenFailure::Kind::Other;
        f.detail = port_->errorString().toStdString();
    }
    return f;
}

void SerialPortDriver::receiveOnWorker() {
    const QByteArray b = port_->readAll();
    if (!closed_ && !b.isEmpty())
        sink_(std::string(b.constData(), b.size()));
}

void SerialPortDriver::errorOnWorker(QSerialPort::SerialPortError error) {
    if (closed_ || !mayBeLost(error))
        return;
    if (deviceLost()) {
        failOnWorker("the device hung up or was unplugged");
        return;
    }
    switch (error) {
        case QSerialPort::ReadError:
        case QSerialPort::ResourceError:
            // The device is there: a read found nothing, its bytes taken by
            // a purge between the port's wake-up and its read, or a call
            // met EAGAIN (the port reports that as a resource error). The
            // port keeps its write notifier on while output is pending, so a
            // write is tried again when the device takes bytes.
            QMetaObject::invokeMethod(
                port_, [this] { resumeOnWorker(); }, Qt::QueuedConnection);
            return;
        case QSerialPort::WriteError:
            // A write failed with something other than EAGAIN, EIO or EBADF
            // on a device that looks present: trying again would fail the
            // same way at every wake-up while the output stays unsent.
            failOnWorker("a write failed (" + port_->errorString().toStdString() + ")");
            return;
        default:
            failOnWorker("failed (" + port_->errorString().toStdString() + ")");
            return;
    }
}

// Asked of the system rather than of the error the port reported. A terminal
// that hung up (the other end of a pseudo-terminal closed, an adapter
// unplugged) polls POLLHUP or POLLERR, and refuses even an empty write with
// EIO; an unplugged adapter's node goes, or names another device once a new
// one takes its name.
bool SerialPortDriver::deviceLost() const {
    const int fd = static_cast<int>(port_->handle());
    if (fd < 0)
        return true;
    pollfd p{fd, 0, 0};  // hang-ups and errors are reported unasked
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
        return true;
    const char none = 0;
    if (::write(fd, &none, 0) < 0 &&
        (errno == EIO || errno == ENXIO || errno == ENODEV || errno == EBADF))
        return true;
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) != 0)
        return true;
    if (::stat(opened_.c_str(), &named) != 0)
        return errno == ENOENT || errno == ENODEV || errno == ENXIO;
    return named.st_rdev != held.st_rdev;
}

void SerialPortDriver::resumeOnWorker() {
    if (closed_ || !port_->isOpen())
        return;
    port_->clearError();
    // A resource error on a read turned the port's read notifier off; setting
    // the buffer size turns it on again, so later bytes still arrive.
    port_->setReadBufferSize(port_->readBufferSize());
    receiveOnWorker();
}

void SerialPortDriver::failOnWorker(const std::string& why) {
    if (closed_.exchange(true))
        return;
    say("isdnta: " + device_ + ": " + why + "; port closed");
    callbacks_.lost(why);
    callbacks_.allSent();  // nothing is left to send
    // Not from inside the port's own error signal.
    QMetaObject::invokeMethod(
        port_, [this] { closeOnWorker(); }, Qt::QueuedConnection);
}

void SerialPortDriver::onHangUp(HangUp fn) {
    callbacks_.onHangUp(std::move(fn));
}

void SerialPortDriver::closeOnWorker() {
    // The port tells of its close (aboutToClose) only after its fd is gone.
    queue_.setFd(-1);
    port_->close();
}

void SerialPortDriver::write(std::string_view bytes) {
    queue_.write(bytes);
}

void SerialPortDriver::purgeRx() {
    queue_.purge();
}

void SerialPortDriver::purgeOnWorker() {
    if (!port_->isOpen())
        return;
    // Dropped by reading it all, the port's buffer and then the kernel's,
    // not by flushing: one who holds deliveries still hears every byte, and
    // none that comes meanwhile is lost unheard.
    std::string dropped;
    const QByteArray b = port_->readAll();
    dropped.append(b.constData(), static_cast<std::size_t>(b.size()));
    const int fd = static_cast<int>(port_->handle());
    for (int waiting = 0; !closed_ && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting > 0;) {
        std::string more(static_cast<std::size_t>(waiting), '\0');
        const ssize_t n = ::read(fd, more.data(), more.size());
        if (n <= 0)
            break;
        dropped.append(more, 0, static_cast<std::size_t>(n));
    }
    if (dropped.empty() || closed_)
        return;
    callbacks_.purged(std::move(dropped));
}

void SerialPortDriver::onPurged(std::function<void(std::string)> fn) {
    callbacks_.onPurged(std::move(fn));
}

bool SerialPortDriver::onAllSent(std::function<void()> fn) {
    callbacks_.onAllSent(std::move(fn));
    return true;
}

int SerialPortDriver::outQueue() const {
    return queue_.outQueue();
}

}  // namespace isdnta::qt
