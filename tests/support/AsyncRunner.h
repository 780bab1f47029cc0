#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace storvane::test_support {

// The program's runtime in small: a multi-threaded I/O context, and a
// caller context run by the test's own thread, standing in for the UI
// thread's executor.
class AsyncRunner {
  public:
    explicit AsyncRunner(unsigned io_threads = 2) {
        for (unsigned i = 0; i < io_threads; ++i)
            threads_.emplace_back([this] { io_.run(); });
    }
    ~AsyncRunner() { stop(); }

    // Stops the I/O threads and joins them; the context itself stays until
    // the runner goes, so that work finishing elsewhere (a database worker,
    // say) may still post its ending to it. A fixture whose other threads
    // post here stops the runner first, then those threads.
    void stop() {
        work_.reset();
        io_.stop();
        for (auto& thread : threads_)
            thread.join();
        threads_.clear();
    }

    boost::asio::any_io_executor io() { return io_.get_executor(); }
    boost::asio::any_io_executor caller() { return caller_.get_executor(); }
    boost::asio::io_context& caller_context() { return caller_; }

    // Runs what was started on the caller context until none of it is left.
    void drain() {
        caller_.restart();
        caller_.run();
    }

    // Runs the coroutine on the caller context, on this thread, until it
    // ends; rethrows what it throws.
    template <class T> T run(boost::asio::awaitable<T> task) {
        return run_until_done(std::move(task), nullptr, nullptr);
    }

    // The same, with a terminal cancellation of the coroutine once `after`
    // has passed (if it has not ended by then).
    template <class T>
    T run_cancelled_after(boost::asio::awaitable<T> task, std::chrono::steady_clock::duration after) {
        boost::asio::cancellation_signal cancel;
        boost::asio::steady_timer timer(caller_, after);
        timer.async_wait([&cancel](boost::system::error_code ec) {
            if (!ec) cancel.emit(boost::asio::cancellation_type::terminal);
        });
        return run_until_done(std::move(task), &cancel, &timer);
    }

    // The same, with a terminal cancellation of the coroutine once `ready()`
    // holds, looked at on this thread every few milliseconds: for a task
    // that must be given up at a point of the test, not at a time.
    template <class T> T run_cancelled_when(boost::asio::awaitable<T> task, std::function<bool()> ready) {
        boost::asio::cancellation_signal cancel;
        boost::asio::steady_timer timer(caller_);
        std::function<void(boost::system::error_code)> look = [&](boost::system::error_code ec) {
            // A look already queued when the task ended comes without an
            // error all the same: its cancel came too late to stop it, and a
            // new wait would keep the caller context running for ever.
            if (ec || ended_) return;
            if (ready()) {
                cancel.emit(boost::asio::cancellation_type::terminal);
                return;
            }
            timer.expires_after(std::chrono::milliseconds(5));
            timer.async_wait(look);
        };
        timer.expires_after(std::chrono::milliseconds(0));
        timer.async_wait(look);
        return run_until_done(std::move(task), &cancel, &timer);
    }

  private:
    template <class T>
    T run_until_done(boost::asio::awaitable<T> task, boost::asio::cancellation_signal* cancel,
                     boost::asio::steady_timer* timer) {
        std::exception_ptr failure;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
        auto guard = boost::asio::make_work_guard(caller_);
        auto const slot = cancel ? cancel->slot() : boost::asio::cancellation_slot();
        ended_ = false;
        auto finish = [&](std::exception_ptr e) {
            failure = e;
            ended_ = true;
            guard.reset();
            if (timer) timer->cancel();
        };
        if constexpr (std::is_void_v<T>) {
            boost::asio::co_spawn(caller_, std::move(task),
                                  boost::asio::bind_cancellation_slot(slot, [&](std::exception_ptr e) {
                                      result = true;
                                      finish(e);
                                  }));
        } else {
            boost::asio::co_spawn(
                caller_, std::move(task),
                boost::asio::bind_cancellation_slot(slot, [&](std::exception_ptr e, T value) {
                    result.emplace(std::move(value));
                    finish(e);
                }));
        }
        drain();
        if (failure) std::rethrow_exception(failure);
        if constexpr (!std::is_void_v<T>) return std::move(*result);
    }

    boost::asio::io_context io_;
    boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_ =
        boost::asio::make_work_guard(io_);
    boost::asio::io_context caller_{1};
    // Whether the task of the current run has ended; read and written on
    // the caller context only.
    bool ended_ = false;
    std::vector<std::thread> threads_;
};

} // namespace storvane::test_support
