#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

#include <boost/asio/awaitable.hpp>

namespace storvane::test_support {

// Holds the replies of the requests that reach it until the test opens it:
// for looking at a client while its request is in flight, however long the
// machine takes to get there. The request itself is handled (and recorded)
// when it comes; only its reply waits. Share it through Fault::held.
class ReplyGate {
  public:
    ReplyGate() = default;
    ReplyGate(ReplyGate const&) = delete;
    ReplyGate& operator=(ReplyGate const&) = delete;

    // Lets the held replies go, and every later one at once.
    void open();

    // How many requests have reached the gate, held or let through.
    std::size_t arrivals() const;
    // Waits until `count` requests have reached the gate; false when they
    // did not within `timeout`.
    bool wait_for_arrivals(std::size_t count,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // For the service: resumes when the gate is open. Must run on the
    // service's single I/O thread.
    boost::asio::awaitable<void> pass();

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    bool open_ = false;
    std::size_t arrivals_ = 0;
    std::uint64_t next_waiter_ = 0;
    // What wakes each held reply; a reply that goes (its connection closed
    // with the service) takes its entry with it.
    std::map<std::uint64_t, std::function<void()>> waiters_;
};

} // namespace storvane::test_support
