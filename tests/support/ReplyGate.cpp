/*
 * Parks coroutines until the gate opens. Each held pass() waits on a timer of its own and leaves a
 * wake function in a map that open() empties. One mutex guards the flag, the counter and the map,
 * because the test and the service use them from different threads.
 */
#include "ReplyGate.h"

#include <memory>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace storvane::test_support {

namespace net = boost::asio;

void ReplyGate::open() {
    std::vector<std::function<void()>> wake;
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        for (auto& [id, waiter] : waiters_)
            wake.push_back(std::move(waiter));
        waiters_.clear();
    }
    // Called after the lock is released, so no wake function runs with the mutex held.
    for (auto& waiter : wake)
        waiter();
}

std::size_t ReplyGate::arrivals() const {
    std::lock_guard lock(mutex_);
    return arrivals_;
}

bool ReplyGate::wait_for_arrivals(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return arrivals_ >= count; });
}

net::awaitable<void> ReplyGate::pass() {
    auto const executor = co_await net::this_coro::executor;
    // The timer never expires by itself: opening the gate cancels it. The
    // cancel is posted to the service's own thread, so it comes after this
    // coroutine has started to wait.
    auto timer = std::make_shared<net::steady_timer>(executor, net::steady_timer::time_point::max());
    std::uint64_t id = 0;
    bool held = false;
    {
        // Checking open_ and registering under one lock leaves no gap in which open() could miss
        // this waiter.
        std::lock_guard lock(mutex_);
        ++arrivals_;
        held = !open_;
        if (held) {
            id = next_waiter_++;
            waiters_.emplace(id, [executor, weak = std::weak_ptr(timer)] {
                net::post(executor, [weak] {
                    if (auto const waiting = weak.lock()) waiting->cancel();
                });
            });
        }
    }
    arrived_.notify_all();
    if (!held) co_return;

    // The destructor also runs when the coroutine is destroyed while waiting; after open() has
    // cleared the map, the erase finds nothing.
    struct Leave {
        ReplyGate& gate;
        std::uint64_t id;
        ~Leave() {
            std::lock_guard lock(gate.mutex_);
            gate.waiters_.erase(id);
        }
    } const leave{*this, id};
    co_await timer->async_wait(net::as_tuple(net::use_awaitable));
}

} // namespace storvane::test_support
