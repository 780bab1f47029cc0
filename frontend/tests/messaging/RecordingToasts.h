#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "toast/ToastSink.h"

namespace storvane::testing {

// Keeps every pushed toast, for tests to look at from any thread.
class RecordingToasts final : public toast::ToastSink {
  public:
    void push(std::string message) override {
        {
            std::lock_guard lock(mutex_);
            messages_.push_back(std::move(message));
        }
        pushed_.notify_all();
    }

    std::vector<std::string> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

    // False when fewer than `count` toasts came within `timeout`.
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        return pushed_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
    }

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable pushed_;
    std::vector<std::string> messages_;
};

} // namespace storvane::testing
