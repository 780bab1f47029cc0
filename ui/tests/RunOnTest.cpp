/*
 * Checks that run_on carries an awaitable over to another executor and brings its outcome back to
 * the coroutine that awaits it. The test thread drives an io_context that stands for the caller,
 * while the task runs on a strand of a thread pool, so values, exceptions and cancellations have
 * to cross between threads. The small awaitables at the top serve as tasks that end soon, throw,
 * or wait until cancelled.
 */
#include "ui/RunOn.h"

#include <atomic>
#include <stdexcept>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

namespace net = boost::asio;
using namespace std::chrono_literals;

namespace {

// Waits `ticks` rounds of its executor (or until cancelled) and answers
// whether it was cancelled.
net::awaitable<bool> spin(int ticks) {
    net::steady_timer timer(co_await net::this_coro::executor);
    for (int k = 0; k < ticks; ++k) {
        // Even a wait of 0ms suspends the coroutine and completes through the executor, so every
        // round is a point where a cancellation can land.
        timer.expires_after(0ms);
        auto [ec] = co_await timer.async_wait(net::as_tuple(net::use_awaitable));
        if (ec) co_return true;
    }
    co_return false;
}

// Waits an hour unless cancelled; answers whether it was.
net::awaitable<bool> wait_long() {
    net::steady_timer timer(co_await net::this_coro::executor, 1h);
    auto [ec] = co_await timer.async_wait(net::as_tuple(net::use_awaitable));
    co_return ec == net::error::operation_aborted;
}

net::awaitable<int> throwing() {
    // Suspends once first, so the exception is thrown from a resumed task and not from its first
    // step.
    co_await spin(1);
    throw std::runtime_error("from the task");
}

template <class T> T run(net::io_context& io, net::awaitable<T> task) {
    std::optional<T> result;
    std::exception_ptr failure;
    net::co_spawn(io, std::move(task), [&](std::exception_ptr e, T value) {
        failure = e;
        result = std::move(value);
    });
    // A context whose run has ended through lack of work stays stopped until restart.
    io.restart();
    io.run();
    // Checked before the result: after a throw the handler still gets a default-constructed value.
    if (failure) std::rethrow_exception(failure);
    return std::move(*result);
}

} // namespace

TEST(RunOn, RunsTheTaskOnItsExecutorAndResumesOnTheAwaitersOwn) {
    net::io_context caller;
    net::thread_pool pool(2);
    auto const strand = net::make_strand(pool.get_executor());
    auto task = [&]() -> net::awaitable<std::pair<bool, bool>> {
        auto inner = [&]() -> net::awaitable<bool> { co_return strand.running_in_this_thread(); };
        auto running = storvane::ui::run_on(strand, inner());
        bool const ran_there = co_await std::move(running);
        co_return std::pair{ran_there, caller.get_executor().running_in_this_thread()};
    };
    EXPECT_EQ(run(caller, task()), (std::pair{true, true}));
}

TEST(RunOn, PassesOnWhatTheTaskThrows) {
    net::io_context caller;
    net::thread_pool pool(1);
    auto task = [&]() -> net::awaitable<int> {
        auto running = storvane::ui::run_on(net::make_strand(pool.get_executor()), throwing());
        co_return co_await std::move(running);
    };
    EXPECT_THROW(run(caller, task()), std::runtime_error);
}

TEST(RunOn, ACancellationReachesTheTask) {
    net::io_context caller;
    net::thread_pool pool(1);
    net::cancellation_signal cancel;
    // Stays empty if the task never answers, which the final check tells apart from an answer of
    // false.
    std::optional<bool> cancelled;
    auto task = [&]() -> net::awaitable<void> {
        // By default a cancelled coroutine throws at its next co_await; with this off, the task's
        // own answer can come back.
        co_await net::this_coro::throw_if_cancelled(false);
        auto running = storvane::ui::run_on(net::make_strand(pool.get_executor()), wait_long());
        cancelled = co_await std::move(running);
    };
    net::co_spawn(caller, task(), net::bind_cancellation_slot(cancel.slot(), [](std::exception_ptr) {}));
    net::steady_timer later(caller, 20ms);
    later.async_wait([&](auto) { cancel.emit(net::cancellation_type::terminal); });
    caller.run();
    EXPECT_EQ(cancelled, true);
}

// A cancellation that comes just as the task ends, many times over: the
// sanitizers see any use of the operation's state after its end.
TEST(RunOn, ACancellationThatMeetsTheEndOfTheTaskIsHarmless) {
    net::thread_pool pool(2);
    auto const strand = net::make_strand(pool.get_executor());
    // 3 lengths of task and 5 delays of the cancellation make 15 pairs, each met at least 133
    // times in 2000 rounds. Round 7, for example, spins once and cancels after two yields.
    for (int round = 0; round < 2000; ++round) {
        net::io_context caller;
        net::cancellation_signal cancel;
        auto task = [&]() -> net::awaitable<void> {
            co_await net::this_coro::throw_if_cancelled(false);
            auto running = storvane::ui::run_on(strand, spin(round % 3));
            (void)co_await std::move(running);
        };
        net::co_spawn(caller, task(), net::bind_cancellation_slot(cancel.slot(), [](std::exception_ptr) {}));
        auto canceller = [&, yields = round % 5]() -> net::awaitable<void> {
            net::steady_timer now(caller);
            for (int k = 0; k < yields; ++k) {
                now.expires_after(0ms);
                co_await now.async_wait(net::use_awaitable);
            }
            cancel.emit(net::cancellation_type::terminal);
        };
        net::co_spawn(caller, canceller(), net::detached);
        caller.run();
    }
}
