#include "auth/AccountWork.h"

#include <functional>
#include <mutex>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace storvane::auth {

namespace net = boost::asio;

struct AccountWork::State {
    std::mutex mutex;
    // The lease of the work that runs now; expired when none does.
    std::weak_ptr<void> current;
    // Resumes the waiter on its own executor.
    std::move_only_function<void()> waiter;

    // Called on any thread.
    void wake() {
        std::move_only_function<void()> taken;
        {
            std::lock_guard lock(mutex);
            taken = std::exchange(waiter, nullptr);
        }
        if (taken) taken();
    }

    // The handler's slot is cleared on the handler's executor, where
    // cancellations come from, never on the thread that ends the work.
    template <class Handler> static void resume(Handler handler) {
        auto const executor = net::get_associated_executor(handler);
        net::post(executor, [handler = std::move(handler)]() mutable {
            net::get_associated_cancellation_slot(handler).clear();
            std::move(handler)();
        });
    }
};

AccountWork::AccountWork() : state_(std::make_shared<State>()) {}

std::shared_ptr<void> AccountWork::lease() const {
    std::lock_guard lock(state_->mutex);
    if (auto running = state_->current.lock()) return running;
    // The last copy going ends the work: the deleter wakes the waiter.
    std::shared_ptr<void> lease(new char('\0'), [weak = std::weak_ptr<State>(state_)](char* mark) {
        delete mark;
        if (auto state = weak.lock()) state->wake();
    });
    state_->current = lease;
    return lease;
}

net::awaitable<void> AccountWork::wait_until_idle() const {
    auto initiation = [state = state_](auto handler) {
        {
            std::lock_guard lock(state->mutex);
            if (!state->current.expired()) {
                auto slot = net::get_associated_cancellation_slot(handler);
                if (slot.is_connected())
                    slot.assign([weak = std::weak_ptr<State>(state)](net::cancellation_type) {
                        if (auto cancelled = weak.lock()) cancelled->wake();
                    });
                state->waiter = [handler = std::move(handler)]() mutable {
                    State::resume(std::move(handler));
                };
                return;
            }
        }
        State::resume(std::move(handler));
    };
    co_await net::async_initiate<decltype(net::use_awaitable), void()>(std::move(initiation),
                                                                       net::use_awaitable);
}

} // namespace storvane::auth
