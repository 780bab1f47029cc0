#pragma once

#include <exception>
#include <memory>
#include <type_traits>
#include <utility>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace storvane::ui {

namespace detail {

// The completion of a coroutine of `T`, as co_spawn gives it.
template <class T> struct SpawnSignature {
    using type = void(std::exception_ptr, T);
};
template <> struct SpawnSignature<void> {
    using type = void(std::exception_ptr);
};

} // namespace detail

// Runs blocking work, such as a SQLite query, on another executor (the
// worker pool) and resumes the calling UI task with its result. `fn` must
// not throw. The work is not interrupted when the task is dropped; its result
// is then dropped instead of resuming the task.
//
// Both forms take the executor by value: a coroutine starts only when
// awaited, after a temporary handed over here would be gone.
template <class Executor, class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_on(Executor executor, F fn) {
    using R = std::invoke_result_t<F&>;
    auto init = [executor](auto handler, F fn) {
        boost::asio::post(executor, [fn = std::move(fn), handler = std::move(handler)]() mutable {
            auto owner = boost::asio::get_associated_executor(handler);
            if constexpr (std::is_void_v<R>) {
                fn();
                boost::asio::post(owner, [handler = std::move(handler)]() mutable { std::move(handler)(); });
            } else {
                boost::asio::post(owner, [handler = std::move(handler), result = fn()]() mutable {
                    std::move(handler)(std::move(result));
                });
            }
        });
    };
    if constexpr (std::is_void_v<R>)
        co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void()>(
            std::move(init), boost::asio::use_awaitable, std::move(fn));
    else
        co_return co_await boost::asio::async_initiate<decltype(boost::asio::use_awaitable), void(R)>(
            std::move(init), boost::asio::use_awaitable, std::move(fn));
}

// Runs `work` as a coroutine of its own on `executor` (the I/O context, a
// strand, a context run by one thread) and resumes the awaiting coroutine
// (a UI task, or another coroutine) with its result on the awaiter's own
// executor. Cancelling the awaiter, as dropping a UI task does, cancels
// `work`, on `executor`.
//
// Use it instead of co_awaiting co_spawn(executor, work, use_awaitable):
// with Asio 1.81 that form hands a cancellation to the other executor
// through state that dies with the operation, so a cancellation that meets
// the coroutine's end reaches freed memory. Here the signal is shared by
// both sides and lives until neither needs it.
template <class Executor, class T>
boost::asio::awaitable<T> run_on(Executor executor, boost::asio::awaitable<T> work) {
    namespace net = boost::asio;
    auto initiation = [](auto handler, Executor executor, net::awaitable<T> work) {
        auto signal = std::make_shared<net::cancellation_signal>();
        auto slot = net::get_associated_cancellation_slot(handler);
        if (slot.is_connected()) {
            slot.assign([executor, signal](net::cancellation_type type) {
                net::post(executor, [signal, type] { signal->emit(type); });
            });
        }
        // The awaiter's executor must not run out of work meanwhile.
        auto awaiter =
            net::prefer(net::get_associated_executor(handler), net::execution::outstanding_work.tracked);
        auto finish = [handler = std::move(handler), awaiter, signal](std::exception_ptr failure,
                                                                      auto... value) mutable {
            net::post(awaiter,
                      [handler = std::move(handler), failure, ... value = std::move(value)]() mutable {
                          net::get_associated_cancellation_slot(handler).clear();
                          std::move(handler)(failure, std::move(value)...);
                      });
        };
        net::co_spawn(executor, std::move(work),
                      net::bind_cancellation_slot(signal->slot(), std::move(finish)));
    };
    co_return co_await net::async_initiate<decltype(net::use_awaitable),
                                           typename detail::SpawnSignature<T>::type>(
        initiation, net::use_awaitable, std::move(executor), std::move(work));
}

} // namespace storvane::ui
