#include "async/Mutex.h"

#include <algorithm>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace storvane::async {

namespace net = boost::asio;
using boost::system::error_code;

// One coroutine in the queue. Completed exactly once: by a release that
// hands it the lock, or by its cancellation, whichever takes it out of the
// queue first (both under the state lock).
struct Mutex::Waiter {
    virtual ~Waiter() = default;
    // Resumes the coroutine on its own executor; never called with the state
    // lock held, since resuming may run the coroutine at once.
    virtual void complete(error_code ec, Guard guard) = 0;
};

template <class Handler> class Mutex::WaiterFor final : public Mutex::Waiter {
  public:
    explicit WaiterFor(Handler handler)
        : work_(net::prefer(net::get_associated_executor(handler), net::execution::outstanding_work.tracked)),
          handler_(std::move(handler)) {}

    Handler& handler() { return *handler_; }

    void complete(error_code ec, Guard guard) override {
        // If the executor drops the posted function without running it, the
        // guard goes with it and the lock passes on.
        auto resume = [handler = std::move(*handler_), ec, guard = std::move(guard)]() mutable {
            net::get_associated_cancellation_slot(handler).clear();
            std::move(handler)(ec, std::move(guard));
        };
        handler_.reset();
        net::post(work_, std::move(resume));
    }

  private:
    // Keeps the waiter's executor from running out of work while it waits.
    decltype(net::prefer(std::declval<net::associated_executor_t<Handler>>(),
                         net::execution::outstanding_work.tracked)) work_;
    std::optional<Handler> handler_;
};

// Installed in the waiting coroutine's cancellation slot. It holds the
// waiter weakly: once the lock has been handed over, the waiter is gone and
// a late cancellation does nothing.
struct Mutex::Withdraw {
    Mutex* mutex;
    std::weak_ptr<Waiter> waiter;

    void operator()(net::cancellation_type_t) const {
        auto const alive = waiter.lock();
        if (alive && mutex->withdraw(alive.get())) alive->complete(net::error::operation_aborted, Guard{});
    }
};

Mutex::Guard& Mutex::Guard::operator=(Guard&& other) noexcept {
    if (this != &other) {
        unlock();
        mutex_ = std::exchange(other.mutex_, nullptr);
    }
    return *this;
}

void Mutex::Guard::unlock() {
    if (auto* mutex = std::exchange(mutex_, nullptr)) mutex->release();
}

Mutex::~Mutex() = default;

std::optional<Mutex::Guard> Mutex::try_lock() {
    std::lock_guard lock(state_);
    if (locked_) return std::nullopt;
    locked_ = true;
    return Guard(this);
}

net::awaitable<std::optional<Mutex::Guard>> Mutex::lock() {
    if (auto guard = try_lock()) co_return guard;

    auto initiation = [this](auto handler) {
        using Handler = decltype(handler);
        auto waiter = std::make_shared<WaiterFor<Handler>>(std::move(handler));
        auto slot = net::get_associated_cancellation_slot(waiter->handler());
        if (slot.is_connected()) slot.template emplace<Withdraw>(Withdraw{this, waiter});
        enqueue(std::move(waiter));
    };
    auto token = net::as_tuple(net::use_awaitable);
    auto [ec, guard] =
        co_await net::async_initiate<decltype(token), void(error_code, Guard)>(initiation, token);
    if (ec) co_return std::nullopt;
    co_return std::move(guard);
}

void Mutex::enqueue(std::shared_ptr<Waiter> waiter) {
    {
        std::lock_guard lock(state_);
        if (locked_) {
            waiters_.push_back(std::move(waiter));
            return;
        }
        locked_ = true;
    }
    waiter->complete({}, Guard(this));
}

bool Mutex::withdraw(Waiter const* waiter) {
    std::lock_guard lock(state_);
    auto const it =
        std::ranges::find_if(waiters_, [waiter](auto const& queued) { return queued.get() == waiter; });
    if (it == waiters_.end()) return false;
    waiters_.erase(it);
    return true;
}

void Mutex::release() {
    std::shared_ptr<Waiter> next;
    {
        std::lock_guard lock(state_);
        if (waiters_.empty()) {
            locked_ = false;
            return;
        }
        next = std::move(waiters_.front());
        waiters_.pop_front();
    }
    next->complete({}, Guard(this));
}

} // namespace storvane::async
