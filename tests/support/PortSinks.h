// PortSinks: what a port driver's worker thread gives a test, kept so the
// test's thread can wait for it: the bytes received, and the hang-ups told.
//
// How it works: each keeps what it is given under a lock; Received wakes a
// waiter when bytes come, and waits at most 20 s for what it is asked for.
//
// Interface:
//   Received   sink(), waitFor(text), waitForSize(n), take()
//   HangUps    callback(), told()
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/Comm.h"

namespace isdnta::test {

class Received {
  public:
    static constexpr std::chrono::seconds kWait{20};

    PortProvider::Sink sink() {
        return [this](std::string b) {
            std::lock_guard lock(m_);
            text_ += b;
            cv_.notify_all();
        };
    }
    // Waits until the text received contains `what`; returns all of it.
    std::string waitFor(const std::string& what) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, kWait, [&] { return text_.find(what) != std::string::npos; });
        return text_;
    }
    // Waits until at least `n` bytes have come; returns all of them.
    std::string waitForSize(std::size_t n) {
        std::unique_lock lock(m_);
        cv_.wait_for(lock, kWait, [&] { return text_.size() >= n; });
        return text_;
    }
    std::string take() {
        std::lock_guard lock(m_);
        return std::exchange(text_, {});
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::string text_;
};

struct HangUps {
    PortConnection::HangUp callback() {
        return [this](std::string why) {
            std::lock_guard lock(m);
            whys.push_back(std::move(why));
        };
    }
    std::vector<std::string> told() {
        std::lock_guard lock(m);
        return whys;
    }
    std::mutex m;
    std::vector<std::string> whys;
};

}  // namespace isdnta::test
