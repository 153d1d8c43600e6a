#include "sim/SimPort.h"

#include <algorithm>
#include <vector>

namespace isdnta::sim {

namespace {

class SimConnection : public PortConnection {
  public:
    SimConnection(EventLoop& loop, Adapter& adapter, PortProvider::Sink sink, bool& inUse)
        : loop_(loop), adapter_(adapter), sink_(std::move(sink)), inUse_(inUse) {
        inUse_ = true;
    }
    ~SimConnection() override {
        for (auto id : alarms_)
            loop_.cancel(id);
        inUse_ = false;
    }

    void write(std::string_view bytes) override {
        const std::string reply = adapter_.receive(bytes);
        if (reply.empty())
            return;
        const auto& o = adapter_.options();
        const std::size_t chunk = o.chunk == 0 ? reply.size() : o.chunk;
        // Replies to one write follow the previous ones, never overtake them.
        Millis at = std::max(loop_.now() + o.replyDelay, lastDue_);
        for (std::size_t i = 0; i < reply.size(); i += chunk) {
            std::string part = reply.substr(i, chunk);
            const Millis delay = at - loop_.now();
            alarms_.push_back(loop_.arm(delay, [this, part] { sink_(part); }));
            lastDue_ = at;
            at += o.chunkGap;
        }
    }
    // Bytes on their way from the adapter have not reached the driver yet.
    void purgeRx() override {}
    int outQueue() const override { return 0; }

  private:
    EventLoop& loop_;
    Adapter& adapter_;
    PortProvider::Sink sink_;
    bool& inUse_;
    std::vector<EventLoop::AlarmId> alarms_;
    Millis lastDue_ = 0;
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
    Adapter* a = adapter(port);
    if (!a || busy_[port] || inUse_[port])
        return nullptr;
    ++opens_[port];
    return std::make_unique<SimConnection>(loop_, *a, std::move(sink), inUse_[port]);
}

}  // namespace isdnta::sim
