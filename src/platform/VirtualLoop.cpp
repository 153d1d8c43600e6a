/*
 * Runs queued functions on a simulated clock: now_ jumps to an event's due time instead of
 * waiting. queue_ holds the functions and dueOf_ the due time by id, which cancel() needs to
 * rebuild the key, so both must change together.
 */
#include "platform/VirtualLoop.h"

namespace isdnta {

void VirtualLoop::post(std::function<void()> fn) {
    arm(0, std::move(fn));
}

EventLoop::AlarmId VirtualLoop::arm(Millis delay, std::function<void()> fn) {
    const AlarmId id = nextSeq_++;
    const Millis due = now_ + (delay < 0 ? 0 : delay);
    queue_.emplace(Key{due, id}, std::move(fn));
    dueOf_.emplace(id, due);
    return id;
}

void VirtualLoop::cancel(AlarmId id) {
    auto it = dueOf_.find(id);
    if (it == dueOf_.end())
        return;
    queue_.erase(Key{it->second, id});
    dueOf_.erase(it);
}

bool VirtualLoop::step() {
    if (queue_.empty())
        return false;
    auto it = queue_.begin();
    // An event that fell due while the thread slept runs late, at the current time.
    if (it->first.due > now_)
        now_ = it->first.due;
    // Removed from both maps before the call, so the function may arm or cancel freely, even its
    // own id.
    auto fn = std::move(it->second);
    dueOf_.erase(it->first.seq);
    queue_.erase(it);
    fn();
    return true;
}

void VirtualLoop::runFor(Millis ms) {
    const Millis end = now_ + ms;
    while (!queue_.empty() && queue_.begin()->first.due <= end)
        step();
    if (now_ < end)
        now_ = end;
}

bool VirtualLoop::runUntil(const std::function<bool()>& pred, Millis limit) {
    const Millis end = now_ + limit;
    while (!pred()) {
        // Giving up leaves now_ at the last event run, not at the limit.
        if (queue_.empty() || queue_.begin()->first.due > end)
            return false;
        step();
    }
    return true;
}

}  // namespace isdnta
