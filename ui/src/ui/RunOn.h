#pragma once

#include <type_traits>
#include <utility>

#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace storvane::ui {

// Runs blocking work, such as a SQLite query, on another executor (the
// worker pool) and resumes the calling UI task with its result. `fn` must
// not throw. The work is not interrupted when the task is dropped; its result
// is then dropped instead of resuming the task.
template <class Executor, class F>
boost::asio::awaitable<std::invoke_result_t<F&>> run_on(Executor const& executor, F fn) {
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

// Runs a coroutine on another executor (the I/O context, a strand) and
// resumes the calling UI task with its result. Dropping the UI task cancels
// the inner coroutine on its own executor.
template <class Executor, class T>
boost::asio::awaitable<T> run_on(Executor const& executor, boost::asio::awaitable<T> work) {
    co_return co_await boost::asio::co_spawn(executor, std::move(work), boost::asio::use_awaitable);
}

} // namespace storvane::ui
