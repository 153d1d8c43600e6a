#include "sim/SimPort.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "sim/Flood.h"

namespace isdnta::sim {

namespace {

// Line time in units of 1/scale ms: with a baud rate the scale is the baud
// and a byte's 10 bits take 10000 units, so every time is a whole number.
struct LineClock {
    explicit LineClock(long baud) : scale(baud > 0 ? baud : 1), byteUnits(baud > 0 ? 10000 : 0) {}
    std::int64_t units(Millis ms) const { return ms * scale; }
    // The millisecond by which a time in units has passed.
    Millis ms(std::int64_t u) const { return (u + scale - 1) / scale; }

    std::int64_t scale;
    std::int64_t byteUnits;
};

constexpr const char* kVanished = "the device vanished";

class SimConnection : public PortConnection {
  public:
    SimConnection(EventLoop& loop, Adapter& adapter, PortProvider::Sink sink, bool& inUse)
        : loop_(loop),
          adapter_(adapter),
          sink_(std::move(sink)),
          inUse_(inUse),
          clock_(adapter.options().baud),
          flood_(adapter.options()) {
        const auto& o = adapter.options();
        holds_ = o.holdEvery > 0 && o.holdMs > 0;
        paced_ = o.baud > 0 || holds_ || o.vanishAfter >= 0 || o.suspendAfter >= 0;
        // The transfer blocks the loop: a vanishing device must be known
        // when the bytes are written, not when the loop next runs.
        if (paced_ && (holds_ || o.vanishAfter >= 0 || o.suspendAfter >= 0 || !o.vanishOn.empty()))
            forecast_.emplace(adapter.forecast());
        inUse_ = true;
    }
    ~SimConnection() override {
        // What has crossed the line is in the device, even though the port
        // closes before the loop got round to handing it over.
        closing_ = true;
        catchUp(loop_.now());
        loop_.cancel(pump_);
        loop_.cancel(floodAlarm_);
        loop_.cancel(hangUpAlarm_);
        for (const auto& [key, r] : replies_)
            loop_.cancel(r.id);
        inUse_ = false;
    }

    void write(std::string_view bytes) override {
        if (!paced_) {
            deliver(std::string(bytes), loop_.now());
            return;
        }
        if (gone_)
            return;
        catchUp(loop_.now());
        sendOnWire(bytes);
        catchUp(loop_.now());
        armPump();
    }
    // A driver drops what it holds: every reply due by now. The adapter must
    // first have heard all that has crossed, since a blocked loop has not
    // handed it over yet; what it says later is not held yet and stays.
    void purgeRx() override {
        const std::string dropped = takeDue();
        if (!dropped.empty() && purged_)
            purged_(dropped);
    }
    void onPurged(std::function<void(std::string)> fn) override { purged_ = std::move(fn); }
    // As a reader thread would have done while the loop was blocked.
    void deliverDue() override {
        const std::string due = takeDue();
        if (!due.empty())
            sink_(due);
    }
    bool hungUp() const override { return goneAt_ && loop_.now() >= *goneAt_; }
    PortLoss loss() const override { return adapter_.options().loss; }
    bool outputHeld() const override {
        return heldFrom_ && clock_.units(loop_.now()) >= *heldFrom_;
    }
    void onHangUp(HangUp fn) override {
        onHangUp_ = std::move(fn);
        if (goneAt_ && loop_.now() >= *goneAt_) {
            // Lost already: this listener hears it now.
            loop_.cancel(hangUpAlarm_);
            hangUpAlarm_ = 0;
            hangUpTold_ = true;
            auto f = onHangUp_;
            f(lossWords());
            return;
        }
        armHangUp();
    }
    int outQueue() const override {
        const std::int64_t now = clock_.units(loop_.now());
        std::int64_t left = 0;
        // Flights are in time order: only the last few can still be going.
        for (auto f = flights_.rbegin(); f != flights_.rend(); ++f) {
            const std::int64_t n = static_cast<std::int64_t>(f->bytes.size());
            const std::int64_t gone = crossed(*f, now);
            left += n - gone;
            if (gone == n)
                break;
        }
        return static_cast<int>(std::max<std::int64_t>(0, left - adapter_.options().hiddenQueue));
    }

  private:
    // Bytes that leave back to back from start.
    struct Flight {
        std::int64_t start;
        std::string bytes;
    };
    struct Reply {
        EventLoop::AlarmId id;
        Millis due;
        std::string bytes;
    };
    // A piece of what the adapter said, on its way in deliveries.
    struct Piece {
        Millis ready;  // its first delivery goes no earlier
        Millis start;  // when its first delivery goes
        Millis last;   // when its last delivery goes
        std::string bytes;
        std::vector<std::uint64_t> deliveries;  // keys in replies_
    };

    // Every reply due by now, taken off the line in the order it would have
    // been delivered; the adapter first hears all that has crossed.
    std::string takeDue() {
        if (paced_) {
            catchUp(loop_.now());
            armPump();
        }
        const Millis now = loop_.now();
        std::vector<std::pair<Millis, std::uint64_t>> due;
        for (const auto& [key, r] : replies_)
            if (r.due <= now)
                due.emplace_back(r.due, key);
        std::sort(due.begin(), due.end());
        std::string out;
        for (const auto& [at, key] : due) {
            const auto r = replies_.find(key);
            loop_.cancel(r->second.id);
            out += flood_.take(at);
            out += r->second.bytes;
            replies_.erase(r);
        }
        out += flood_.take(now);
        return out;
    }

    // How many of a flight's bytes are across by time u.
    std::int64_t crossed(const Flight& f, std::int64_t u) const {
        const std::int64_t n = static_cast<std::int64_t>(f.bytes.size());
        if (clock_.byteUnits == 0)
            return f.start <= u ? n : 0;
        return std::clamp<std::int64_t>((u - f.start) / clock_.byteUnits, 0, n);
    }

    // Queues the bytes line by line, so that the forecast can tell where a
    // hold-off begins and where the device vanishes.
    void sendOnWire(std::string_view bytes) {
        const auto& o = adapter_.options();
        while (!bytes.empty() && !gone_) {
            const std::size_t cr = bytes.find('\r');
            const std::size_t n = cr == std::string_view::npos ? bytes.size() : cr + 1;
            const std::string_view piece = bytes.substr(0, n);
            bytes.remove_prefix(n);

            const std::int64_t start = std::max(clock_.units(loop_.now()), wireFree_);
            if (!flights_.empty() &&
                flights_.back().start + static_cast<std::int64_t>(flights_.back().bytes.size()) *
                                            clock_.byteUnits ==
                    start)
                flights_.back().bytes += piece;
            else
                flights_.push_back({start, std::string(piece)});
            wireFree_ = start + static_cast<std::int64_t>(n) * clock_.byteUnits;

            if (!forecast_)
                continue;
            const long before = forecast_->firmwareLines();
            forecast_->receive(piece);
            if (forecast_->vanished()) {
                gone_ = true;
                // With the piece's last byte; the hold-off below never comes.
                vanishes(clock_.ms(wireFree_));
            } else if (o.suspendAfter >= 0 && !heldFrom_ &&
                       forecast_->firmwareLines() >= o.suspendAfter) {
                // Suspended for good: nothing after this line crosses.
                heldFrom_ = wireFree_;
                wireFree_ = kNever;
            } else if (holds_ && forecast_->firmwareLines() != before &&
                       forecast_->firmwareLines() % o.holdEvery == 0)
                wireFree_ += clock_.units(o.holdMs);
        }
    }

    // Hands the adapter, one arrival millisecond at a time, all bytes that
    // have crossed by t.
    void catchUp(Millis t) {
        while (!flights_.empty()) {
            const Flight& f = flights_.front();
            const Millis at = clock_.ms(f.start + clock_.byteUnits);
            if (at > t)
                break;
            const std::int64_t limit = clock_.units(at);
            std::string arrived;
            while (!flights_.empty()) {
                Flight& g = flights_.front();
                const std::int64_t k = crossed(g, limit);
                arrived.append(g.bytes, 0, static_cast<std::size_t>(k));
                if (k < static_cast<std::int64_t>(g.bytes.size())) {
                    g.bytes.erase(0, static_cast<std::size_t>(k));
                    g.start += k * clock_.byteUnits;
                    break;
                }
                flights_.pop_front();
            }
            deliver(arrived, at);
        }
    }

    void armPump() {
        loop_.cancel(pump_);
        pump_ = 0;
        if (flights_.empty())
            return;
        const Millis at = clock_.ms(flights_.front().start + clock_.byteUnits);
        pump_ = loop_.arm(std::max<Millis>(0, at - loop_.now()), [this] {
            pump_ = 0;
            catchUp(loop_.now());
            armPump();
        });
    }

    // The device is gone from `at` on: a hang-up, told once at that time.
    void vanishes(Millis at) {
        if (goneAt_)
            return;
        goneAt_ = at;
        armHangUp();
    }
    void armHangUp() {
        if (!goneAt_ || !onHangUp_ || hangUpAlarm_ || hangUpTold_)
            return;
        hangUpAlarm_ = loop_.arm(std::max<Millis>(0, *goneAt_ - loop_.now()), [this] {
            hangUpAlarm_ = 0;
            hangUpTold_ = true;
            auto fn = onHangUp_;
            fn(lossWords());
        });
    }

    // The adapter takes bytes that arrived at `at`; each piece of its answer
    // follows its delay from there.
    void deliver(const std::string& bytes, Millis at) {
        const std::vector<Adapter::Said> said = adapter_.hear(bytes);
        flood_.follow(adapter_, at);
        if (adapter_.vanished()) {
            vanishes(at);
            // Whatever it had not sent yet is lost with it.
            std::erase_if(replies_, [&](const auto& r) {
                if (r.second.due <= at)
                    return false;
                loop_.cancel(r.second.id);
                return true;
            });
            waiting_.clear();
            flights_.clear();
            // Nor does the host read what it said as it went: a hang-up
            // flushes what the driver had not handed on, as a real one does.
            return;
        }
        if (closing_)
            return;
        for (const auto& piece : said)
            schedule(piece, at + piece.after);
        if (!floodAlarm_ && flood_.running(at))
            armFlood(at);
    }

    // Between the replies, a millisecond's worth at a time while the loop runs.
    void armFlood(Millis from) {
        floodAlarm_ = loop_.arm(std::max<Millis>(0, from - loop_.now()), [this] {
            floodAlarm_ = 0;
            const Millis now = loop_.now();
            if (const std::string bytes = flood_.take(now); !bytes.empty())
                sink_(bytes);
            if (flood_.running(now))
                armFlood(now + 1);
        });
    }

    // Pieces go out one after another, each whole, in the order they are
    // ready. A piece said in turn is ready no earlier than the one said in
    // turn before it, so those never overtake each other; one said out of
    // turn (a late or repeated answer) holds none of them back. A piece not
    // begun yet gives way to a newer one that is ready before it.
    void schedule(const Adapter::Said& said, Millis from) {
        if (said.bytes.empty())
            return;
        const Millis now = loop_.now();
        const Millis ready = std::max(from, inTurn_);
        if (!said.outOfTurn)
            inTurn_ = ready;
        // Begun pieces keep their times; the line is theirs to their end.
        const auto begun = std::find_if(waiting_.begin(), waiting_.end(),
                                        [&](const Piece& p) { return p.start > now; });
        for (auto p = waiting_.begin(); p != begun; ++p)
            lineFree_ = std::max(lineFree_, p->last);
        waiting_.erase(waiting_.begin(), begun);
        const auto place = std::upper_bound(waiting_.begin(), waiting_.end(), ready,
                                            [](Millis r, const Piece& p) { return r < p.ready; });
        waiting_.insert(place, Piece{ready, 0, 0, said.bytes, {}});
        Millis free = lineFree_;
        for (Piece& p : waiting_) {
            const Millis start = std::max(p.ready, free);
            // Only what moves is armed again, so that the rest keep their
            // places among the loop's other alarms of the same time.
            if (p.deliveries.empty() || start != p.start)
                arm(p, start);
            free = p.last;
        }
    }

    void arm(Piece& p, Millis start) {
        for (const std::uint64_t key : p.deliveries) {
            if (const auto r = replies_.find(key); r != replies_.end()) {
                loop_.cancel(r->second.id);
                replies_.erase(r);
            }
        }
        p.deliveries.clear();
        p.start = start;
        const auto& o = adapter_.options();
        const std::size_t chunk = o.chunk == 0 ? p.bytes.size() : o.chunk;
        const Millis now = loop_.now();
        Millis due = start;
        for (std::size_t i = 0; i < p.bytes.size(); i += chunk) {
            const std::uint64_t key = nextReply_++;
            const auto id = loop_.arm(due - now, [this, key, part = p.bytes.substr(i, chunk)] {
                replies_.erase(key);
                sink_(part);
            });
            replies_[key] = {id, due, p.bytes.substr(i, chunk)};
            p.deliveries.push_back(key);
            p.last = due;
            due += o.chunkGap;
        }
    }

    EventLoop& loop_;
    Adapter& adapter_;
    PortProvider::Sink sink_;
    std::function<void(std::string)> purged_;
    bool& inUse_;
    LineClock clock_;
    bool holds_ = false;
    bool paced_ = false;
    bool closing_ = false;
    std::optional<Adapter> forecast_;
    std::deque<Flight> flights_;
    std::int64_t wireFree_ = 0;
    // The server holds our output from this time (in line units) on, for good.
    std::optional<std::int64_t> heldFrom_;
    static constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max() / 4;
    std::string lossWords() const {
        switch (adapter_.options().loss) {
            case PortLoss::ServerClosed:
                return "the server closed the connection";
            case PortLoss::LinkLost:
                return "the connection was lost";
            case PortLoss::Device:
                break;
        }
        return kVanished;
    }
    bool gone_ = false;             // the device takes none of the bytes still to come
    std::optional<Millis> goneAt_;  // when the device vanishes, once known
    HangUp onHangUp_;
    EventLoop::AlarmId hangUpAlarm_ = 0;
    bool hangUpTold_ = false;
    EventLoop::AlarmId pump_ = 0;
    Flood flood_;
    EventLoop::AlarmId floodAlarm_ = 0;
    std::map<std::uint64_t, Reply> replies_;  // armed, not yet delivered
    std::uint64_t nextReply_ = 0;
    std::vector<Piece> waiting_;  // not begun when last seen, in the order they go
    Millis lineFree_ = 0;         // the last delivery of the pieces begun
    Millis inTurn_ = 0;           // when the last piece said in turn was ready
};

}  // namespace

Adapter& SimPorts::add(int n, AdapterOptions opts) {
    adapters_[n] = std::make_unique<Adapter>(std::move(opts));
    return *adapters_[n];
}

Adapter* SimPorts::adapter(int n) {
    auto it = adapters_.find(n);
    return it == adapters_.end() ? nullptr : it->second.get();
}

int SimPorts::opens(int n) const {
    auto it = opens_.find(n);
    return it == opens_.end() ? 0 : it->second;
}

std::unique_ptr<PortConnection> SimPorts::open(int port, Sink sink) {
    const auto refused = refused_.find(port);
    lastFailure_ = refused == refused_.end() ? OpenFailure{} : refused->second;
    if (refused != refused_.end())
        return nullptr;
    Adapter* a = adapter(port);
    if (!a || a->vanished() || busy_[port] || inUse_[port])
        return nullptr;
    ++opens_[port];
    return std::make_unique<SimConnection>(loop_, *a, std::move(sink), inUse_[port]);
}

}  // namespace isdnta::sim
