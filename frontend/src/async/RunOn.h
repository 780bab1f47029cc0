#pragma once

#include <boost/asio/any_io_executor.hpp>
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
#include <exception>
#include <memory>

namespace storvane::async {

// Runs `task` as a coroutine of its own on `executor` (a strand, or a
// context run by one thread) and resumes the awaiting coroutine with its
// result on the awaiter's own executor. Cancelling the awaiting coroutine
// cancels `task`, on `executor`.
//
// Use it instead of co_awaiting co_spawn(executor, task, use_awaitable):
// with Asio 1.81 that form hands a cancellation to the other executor
// through state that dies with the operation, so a cancellation that meets
// the task's end reaches freed memory. Here the signal is shared by both
// sides and lives until neither needs it.
template <class T>
boost::asio::awaitable<T> run_on(boost::asio::any_io_executor executor, boost::asio::awaitable<T> task) {
    namespace net = boost::asio;
    auto initiation = [](auto handler, net::any_io_executor executor, net::awaitable<T> task) {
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
        auto finish = [handler = std::move(handler), awaiter, signal](std::exception_ptr failure, T value) mutable {
            net::post(awaiter, [handler = std::move(handler), failure, value = std::move(value)]() mutable {
                net::get_associated_cancellation_slot(handler).clear();
                std::move(handler)(failure, std::move(value));
            });
        };
        net::co_spawn(executor, std::move(task), net::bind_cancellation_slot(signal->slot(), std::move(finish)));
    };
    co_return co_await net::async_initiate<decltype(net::use_awaitable), void(std::exception_ptr, T)>(
        initiation, net::use_awaitable, std::move(executor), std::move(task));
}

} // namespace storvane::async
