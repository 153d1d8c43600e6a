#include "ports/DriverQueue.h"

#include <sys/ioctl.h>

#include <QMetaObject>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <utility>

#include "platform/Comm.h"

namespace isdnta::qt {

namespace {
// The line as both drivers set it: 8N1, a start and a stop bit around each byte.
constexpr long long kBitsPerByte = 10;
}  // namespace

void DriverQueue::start(QObject* worker, Send send, std::function<void()> purge,
                        std::function<bool()> holding) {
    worker_ = worker;
    send_ = std::move(send);
    purge_ = std::move(purge);
    holding_ = std::move(holding);
}

void DriverQueue::write(std::string_view bytes) {
    if (closed_ || bytes.empty())
        return;
    posted_ += static_cast<long long>(bytes.size());
    queue([&](std::vector<Op>& ops) {
        if (ops.empty() || ops.back().purge)
            ops.push_back({});
        ops.back().bytes.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    });
}

void DriverQueue::purge() {
    if (closed_)
        return;
    // Queued, not awaited: the form purges after every firmware line, and a
    // round trip to the worker each time adds up over thousands of lines.
    queue([](std::vector<Op>& ops) { ops.push_back({{}, true}); });
}

void DriverQueue::queue(const std::function<void(std::vector<Op>&)>& add) {
    bool first = false;
    {
        const std::lock_guard lock(opsLock_);
        first = ops_.empty();
        add(ops_);
    }
    // One wake-up of the worker for all that is queued before it runs: each
    // costs the writer a system call and, across processors, an interrupt.
    if (first)
        QMetaObject::invokeMethod(
            worker_, [this] { runOnWorker(); }, Qt::QueuedConnection);
}

void DriverQueue::runOnWorker() {
    if (holding_ && holding_())
        return;  // the list waits; the driver runs it when the hold ends
    std::vector<Op> ops;
    {
        const std::lock_guard lock(opsLock_);
        ops.swap(ops_);
    }
    for (const Op& op : ops) {
        if (op.purge) {
            purge_();
            continue;
        }
        if (!closed_)
            held_ = send_(op.bytes);
        // After held_ is up to date: outQueue() may count a block twice
        // for a moment, never not at all.
        posted_ -= op.bytes.size();
    }
    checkSentOnWorker();
}

void DriverQueue::dropOnWorker() {
    {
        const std::lock_guard lock(opsLock_);
        ops_.clear();
    }
    posted_ = 0;
}

void DriverQueue::sentOnWorker(long long held) {
    held_ = held;
    checkSentOnWorker();
}

void DriverQueue::checkSentOnWorker() {
    if (posted_ + held_ > 0 || kernelLookArmed_)
        return;
    const long long kernel = kernelQueue();
    if (kernel <= 0) {
        callbacks_.allSent();
        return;
    }
    // No signal says when the kernel has sent its bytes (or the peer has
    // acknowledged them): look again once the line should have taken them.
    const long long ms = std::clamp(kernel * kBitsPerByte * 1000 / Comm::kBaudRate + look_.plusMs,
                                    look_.leastMs, look_.mostMs);
    kernelLookArmed_ = true;
    QTimer::singleShot(std::chrono::milliseconds(ms), worker_, [this] {
        kernelLookArmed_ = false;
        if (!closed_)
            checkSentOnWorker();
    });
}

void DriverQueue::setFd(int fd) {
    const std::lock_guard lock(fdLock_);
    fd_ = fd;
}

long long DriverQueue::kernelQueue() const {
    const std::lock_guard lock(fdLock_);
    int n = 0;
    // A pseudo-terminal always reports 0.
    if (fd_ < 0 || ::ioctl(fd_, look_.request, &n) != 0)
        return 0;
    return n;
}

int DriverQueue::outQueue() const {
    if (closed_)
        return 0;
    const long long n = posted_ + held_ + kernelQueue();
    return n < 0 ? 0 : n > INT_MAX ? INT_MAX : static_cast<int>(n);
}

}  // namespace isdnta::qt
