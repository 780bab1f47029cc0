#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

namespace storvane::async {

// A mutual-exclusion lock for coroutines. `lock` suspends the coroutine
// instead of blocking its thread, and waiters get the lock in the order in
// which they asked: a release hands it straight to the first waiter, so
// nobody can overtake the queue. The lock may be shared by coroutines on
// different executors and threads; each waiter resumes on its own executor.
//
// The mutex must outlive every waiter and every guard.
class Mutex {
  public:
    // Holds the lock and releases it when it goes (or on `unlock`).
    class Guard {
      public:
        Guard() = default;
        Guard(Guard&& other) noexcept : mutex_(std::exchange(other.mutex_, nullptr)) {}
        Guard& operator=(Guard&& other) noexcept;
        ~Guard() { unlock(); }

        bool owns_lock() const { return mutex_ != nullptr; }
        void unlock();

      private:
        friend class Mutex;
        explicit Guard(Mutex* mutex) : mutex_(mutex) {}
        Mutex* mutex_ = nullptr;
    };

    Mutex() = default;
    Mutex(Mutex const&) = delete;
    Mutex& operator=(Mutex const&) = delete;
    ~Mutex();

    // Waits for the lock. Empty when the waiting coroutine was cancelled
    // (any cancellation type) before it got the lock: it then leaves the
    // queue and never takes the lock.
    boost::asio::awaitable<std::optional<Guard>> lock();

    // Takes the lock only if it is free and nobody waits.
    std::optional<Guard> try_lock();

  private:
    struct Waiter;
    template <class Handler> class WaiterFor;
    struct Withdraw;

    void release();
    void enqueue(std::shared_ptr<Waiter> waiter);
    bool withdraw(Waiter const* waiter);

    std::mutex state_;
    bool locked_ = false;
    std::deque<std::shared_ptr<Waiter>> waiters_;
};

} // namespace storvane::async
