// DriverCallbacks: what a port driver's worker thread tells the main side,
// kept in one place for every kind of driver (serial device, network).
//
// How it works: each callback sits under its own lock, so the main thread
// may set it while the worker tells. A loss is told once: lost() marks the
// connection hung up, keeps why, and calls the hang-up callback taken out
// under the lock; a callback given after the loss is called at once with
// that why. allSent() and purged() call theirs if one is set.
//
// Interface:
//   onHangUp(fn), lost(why) (false when told already), hungUp()
//   onAllSent(fn), allSent()
//   onPurged(fn), purged(bytes)
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>

#include "platform/Comm.h"

namespace isdnta::qt {

class DriverCallbacks {
  public:
    using HangUp = PortConnection::HangUp;

    void onHangUp(HangUp fn) {
        std::string why;
        {
            const std::lock_guard lock(hangUpLock_);
            if (!hungUp_) {
                onHangUp_ = std::move(fn);
                return;
            }
            why = hangUpWhy_;
        }
        if (fn)
            fn(std::move(why));
    }
    bool lost(const std::string& why) {
        HangUp told;
        {
            const std::lock_guard lock(hangUpLock_);
            if (hungUp_)
                return false;
            hangUpWhy_ = why;
            hungUp_ = true;
            told = std::exchange(onHangUp_, nullptr);
        }
        if (told)
            told(why);
        return true;
    }
    bool hungUp() const { return hungUp_; }

    void onAllSent(std::function<void()> fn) {
        const std::lock_guard lock(allSentLock_);
        allSent_ = std::move(fn);
    }
    void allSent() {
        const std::lock_guard lock(allSentLock_);
        if (allSent_)
            allSent_();
    }

    void onPurged(std::function<void(std::string)> fn) {
        const std::lock_guard lock(purgedLock_);
        purged_ = std::move(fn);
    }
    void purged(std::string bytes) {
        const std::lock_guard lock(purgedLock_);
        if (purged_)
            purged_(std::move(bytes));
    }

  private:
    std::atomic<bool> hungUp_{false};
    std::mutex hangUpLock_;  // hungUp_ set, why and the callback taken, together
    HangUp onHangUp_;
    std::string hangUpWhy_;
    std::mutex allSentLock_;
    std::function<void()> allSent_;
    std::mutex purgedLock_;
    std::function<void(std::string)> purged_;
};

}  // namespace isdnta::qt
