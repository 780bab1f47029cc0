/*
 * Suspends a UI task on a timer of its scheduler core. The coroutine finds the core through its
 * own executor, registers a callback there, and resumes when that callback completes the handler:
 * without an error at the deadline, or with operation_aborted on cancellation, which use_awaitable
 * throws in the task.
 */
#include "ui/Sleep.h"

#include <boost/asio/any_completion_handler.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "ui/Completion.h"
#include "ui/Executor.h"
#include "ui/Fatal.h"

namespace storvane::ui {

namespace asio = boost::asio;
using boost::system::error_code;

namespace {

template <class Token>
auto async_wait_until(std::shared_ptr<detail::SchedulerCore> core, TimePoint deadline, Token&& token) {
    auto init = [core = std::move(core), deadline](asio::any_completion_handler<void(error_code)> handler) {
        // Read before the handler is moved into the timer callback below.
        auto slot = handler.get_cancellation_slot();
        auto key = core->add_timer(deadline, [handler = std::move(handler)](bool cancelled) mutable {
            detail::complete_later(std::move(handler),
                                   cancelled ? error_code(asio::error::operation_aborted) : error_code());
        });
        if (slot.is_connected())
            slot.assign([weak = std::weak_ptr(core), key](asio::cancellation_type) {
                if (auto core = weak.lock()) core->cancel_timer(key);
            });
    };
    return asio::async_initiate<Token, void(error_code)>(std::move(init), token);
}

} // namespace

asio::awaitable<void> sleep_until(TimePoint deadline) {
    auto ex = co_await asio::this_coro::executor;
    auto* ui = ex.target<Executor>();
    if (!ui) fatal("sleep_until waits only in tasks on the UI executor");
    co_await async_wait_until(ui->shared_core(), deadline, asio::use_awaitable);
}

asio::awaitable<void> sleep_for(Clock::duration duration) {
    auto ex = co_await asio::this_coro::executor;
    auto* ui = ex.target<Executor>();
    if (!ui) fatal("sleep_for waits only in tasks on the UI executor");
    // The deadline must come from the core's clock, which timers are compared with; under a manual
    // clock, real time would be wrong.
    co_await async_wait_until(ui->shared_core(), ui->core().now() + duration, asio::use_awaitable);
}

} // namespace storvane::ui
