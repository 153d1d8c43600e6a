#include "platform/Comm.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace isdnta {

namespace {
constexpr std::int64_t kByteUnits = 10 * 1000;  // 10 bits, in 1/kBaudRate ms
std::int64_t units(Millis ms) {
    return ms * Comm::kBaudRate;
}
}  // namespace

// What posted deliveries need to find out whether their port is still the
// open one, also after Comm itself is gone.
struct Comm::Shared {
    explicit Shared(Comm* c) : owner(c) {}
    Comm* owner;
    std::uint64_t generation = 0;
    // Counts purges; a block carries the count from when the driver gave it
    // up, so blocks still on their way at a purge are dropped too.
    std::atomic<std::uint64_t> purges{0};
    // Held deliveries: the driver's threads add, the main thread takes.
    std::mutex heldLock;
    bool holding = false;
    std::uint64_t heldGeneration = 0;  // the port whose bytes are held
    std::string held;

    // Keeps port `gen`'s bytes while deliveries are held; false when they
    // are not (the caller's lock then still stands).
    bool keep(std::uint64_t gen, const std::string& bytes) {
        if (!holding || heldGeneration != gen)
            return false;
        held += bytes;
        return true;
    }
};

void Comm::postBlock(EventLoop* loop, const std::weak_ptr<Shared>& weak, std::uint64_t gen,
                     std::string bytes) {
    auto held = weak.lock();
    if (!held)
        return;
    const std::uint64_t purges = held->purges.load();
    loop->post([weak, gen, purges, bytes = std::move(bytes)] {
        auto s = weak.lock();
        if (s && s->owner && s->generation == gen && s->purges.load() == purges && s->owner->conn_)
            s->owner->deliver(bytes);
    });
}

Comm::Comm(EventLoop& loop, PortProvider& ports)
    : loop_(loop), ports_(ports), shared_(std::make_shared<Shared>(this)) {}

Comm::~Comm() {
    conn_.reset();
    shared_->owner = nullptr;
}

bool Comm::CommOpen() {
    if (conn_)
        return false;
    const std::uint64_t gen = ++shared_->generation;
    std::weak_ptr<Shared> weak = shared_;
    EventLoop* loop = &loop_;
    auto sink = [weak, gen, loop](std::string bytes) {
        auto held = weak.lock();
        if (!held)
            return;
        const std::lock_guard lock(held->heldLock);
        if (!held->keep(gen, bytes))
            postBlock(loop, weak, gen, std::move(bytes));
    };
    conn_ = ports_.open(port_, std::move(sink));
    if (!conn_) {
        failure_ = ports_.lastOpenFailure();
        return false;
    }
    failure_ = {};
    openPort_ = port_;
    hangUpTold_ = false;
    wireFree_ = 0;
    // The loop outlives the connection, whose thread ends with it.
    tellsAllSent_ = conn_->onAllSent([loop] { loop->nudge(); });
    conn_->onPurged([weak, gen](std::string bytes) {
        auto held = weak.lock();
        if (!held)
            return;
        // Not held: dropped, as a purge drops it.
        const std::lock_guard lock(held->heldLock);
        held->keep(gen, bytes);
    });
    notify(PortEvent::Open, {});
    conn_->onHangUp([weak, gen, loop](std::string why) {
        loop->post([weak, gen, why = std::move(why)] {
            auto s = weak.lock();
            if (s && s->owner && s->generation == gen && s->owner->conn_)
                s->owner->lost(why);
        });
    });
    return true;
}

void Comm::CommClose() {
    if (!conn_)
        return;
    conn_.reset();
    ++shared_->generation;
    dropHeld();
    notify(PortEvent::Close, {});
    openPort_ = 0;
}

bool Comm::hungUp() {
    if (!conn_ || !conn_->hungUp())
        return false;
    if (!hangUpTold_) {
        hangUpTold_ = true;
        const PortLoss loss = conn_->loss();
        notify(PortEvent::HangUp,
               loss == PortLoss::ServerClosed ? "the server closed the connection"
               : loss == PortLoss::LinkLost   ? "the connection was lost"
                                              : "the device hung up or was unplugged");
    }
    return true;
}

void Comm::lost(const std::string& why) {
    if (!hangUpTold_) {
        hangUpTold_ = true;
        notify(PortEvent::HangUp, why);
    }
    if (onHangUp_) {
        auto fn = onHangUp_;
        fn(why);
    }
}

void Comm::CommWrite(const char* data, std::uint16_t count) {
    // Bytes for a lost device reach no driver, so they are not logged as sent.
    if (!conn_ || count == 0 || conn_->hungUp())
        return;
    std::string_view bytes(data, count);
    notify(PortEvent::Tx, bytes);
    conn_->write(bytes);
    wireFree_ = std::max(wireFree_, units(loop_.now())) + count * kByteUnits;
}

void Comm::CommPurgeRx() {
    if (!conn_)
        return;
    ++shared_->purges;
    conn_->purgeRx();
}

int Comm::CommOutQueue() const {
    return conn_ ? conn_->outQueue() : 0;
}

Millis Comm::wireBacklog() const {
    if (!conn_)
        return 0;
    const std::int64_t left = wireFree_ - units(loop_.now());
    return left <= 0 ? 0 : (left + kBaudRate - 1) / kBaudRate;
}

bool Comm::CommWaitSent(Millis stall, const std::function<void(int)>& meanwhile, Millis slack) {
    // The loop stands still meanwhile, as in the form's other blocking
    // waits. A driver that tells when all is sent is looked at every
    // kStallLook ms and when it says so; others every ms, which in virtual
    // time moves the clock.
    constexpr Millis kStallLook = 100;
    // The line's own time first: the clock always moves, so no stall here.
    for (Millis wire; (wire = wireBacklog()) > slack;) {
        if (loop_.stopping())
            return false;
        loop_.sleep(std::min(wire - slack, kStallLook));
        if (meanwhile && wireBacklog() > 0) {
            const std::int64_t units = wireFree_ - isdnta::units(loop_.now());
            meanwhile(static_cast<int>((units + kByteUnits - 1) / kByteUnits));
        }
    }
    int left = CommOutQueue();
    Millis progressAt = loop_.now();
    while (left > 0) {
        // Sleeps return at once now; the caller stops.
        if (loop_.stopping())
            return false;
        const Millis still = loop_.now() - progressAt;
        if (still >= stall)
            return false;
        if (tellsAllSent_)
            loop_.sleepUntilNudged(std::min(kStallLook, stall - still));
        else
            loop_.sleep(1);
        const int now = CommOutQueue();
        if (now < left)
            progressAt = loop_.now();
        left = now;
        if (meanwhile && left > 0)
            meanwhile(left);
    }
    return true;
}

void Comm::holdDeliveries() {
    const std::lock_guard lock(shared_->heldLock);
    shared_->holding = conn_ != nullptr;
    shared_->heldGeneration = shared_->generation;
    shared_->held.clear();
}

std::string Comm::takeHeld() {
    if (conn_)
        conn_->deliverDue();
    const std::lock_guard lock(shared_->heldLock);
    std::string out;
    out.swap(shared_->held);
    return out;
}

void Comm::releaseHeld(std::string first) {
    const std::lock_guard lock(shared_->heldLock);
    if (!shared_->holding)
        return;
    shared_->holding = false;
    first += shared_->held;
    shared_->held.clear();
    // Under the lock: ahead of any block the driver gives up from now on.
    if (!first.empty() && conn_)
        postBlock(&loop_, shared_, shared_->generation, std::move(first));
}

void Comm::dropHeld() {
    const std::lock_guard lock(shared_->heldLock);
    shared_->holding = false;
    shared_->held.clear();
}

void Comm::setOnReceiveData(std::string name, ReceiveHandler fn) {
    handlerName_ = std::move(name);
    handler_ = std::move(fn);
}

void Comm::deliver(const std::string& bytes) {
    notify(PortEvent::Rx, bytes);
    // A handler sees at most 65535 bytes at a time, each block followed by a zero.
    std::vector<std::uint8_t> block;
    for (std::size_t at = 0; at < bytes.size(); at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, bytes.size() - at);
        block.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                     bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
        block.push_back(0);
        if (handler_) {
            auto fn = handler_;
            fn(block.data(), static_cast<std::uint16_t>(n));
        }
    }
}

void Comm::notify(PortEvent e, std::string_view bytes) const {
    // A note after the close (how the run ended) is about the port just used.
    const int port = e == PortEvent::Note && !openPort_ ? port_ : openPort_;
    for (const auto& observer : observers_)
        observer(e, port, bytes);
}

}  // namespace isdnta
