#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>

#include "ui/Source.h"

namespace storvane::ui {

namespace detail {

template <class T> struct AwaitedState : SourceState {
    std::function<boost::asio::awaitable<std::optional<T>>()> wait;
    std::optional<std::optional<T>> result; // set by the finished wait; none inside: ended
    bool running = false;
    boost::asio::cancellation_signal cancel;
};

// Completes the wait into the state. It names no executor, so co_spawn keeps
// none inside the cancellation signal (which the state owns).
template <class T> class AwaitedCompletion {
  public:
    using cancellation_slot_type = boost::asio::cancellation_slot;

    explicit AwaitedCompletion(std::shared_ptr<AwaitedState<T>> state) : state_(std::move(state)) {}
    cancellation_slot_type get_cancellation_slot() const noexcept { return state_->cancel.slot(); }

    void operator()(std::exception_ptr failure, std::optional<T> value) {
        std::optional<Waker> waker;
        {
            std::lock_guard lock(state_->mutex);
            state_->running = false;
            state_->result = failure ? std::nullopt : std::move(value);
            waker = state_->take_waker();
        }
        wake(waker);
    }

  private:
    std::shared_ptr<AwaitedState<T>> state_;
};

} // namespace detail

// A source made of any awaitable wait for "the next T, or none at the end",
// such as the store's wait_for_projection_change, so that first_of can race
// it against an action channel. The wait runs as a child of the awaiting UI
// task and is not restarted while it runs: a value it delivers while the
// other source won stays here for the next look, so nothing is lost. The
// callable owns what the wait uses (the subscription), since the wait may
// outlive one first_of. Dropping the source cancels a running wait.
//
//   auto changes = awaited<ProjectionTopicSet>(
//       [subscription = std::move(subscription)]() mutable { return wait_for_projection_change(subscription);
//       });
//   auto next = co_await first_of(actions, changes);
template <class T> class Awaited {
  public:
    using Item = T;

    template <class F> explicit Awaited(F wait) : state_(std::make_shared<detail::AwaitedState<T>>()) {
        state_->wait = [shared = std::make_shared<F>(std::move(wait))] { return (*shared)(); };
    }
    Awaited(Awaited&&) noexcept = default;
    Awaited& operator=(Awaited&&) noexcept = default;
    ~Awaited() {
        if (state_ && state_->running) state_->cancel.emit(boost::asio::cancellation_type::terminal);
    }

    Polled<T> poll() {
        std::lock_guard lock(state_->mutex);
        if (!state_->result) return Polled<T>::pending();
        auto result = std::move(*state_->result);
        state_->result.reset();
        return result ? Polled<T>::ready(std::move(*result)) : Polled<T>::ended();
    }

    void arm(detail::Waker waker) {
        auto executor = waker.executor;
        state_->arm(std::move(waker));
        if (state_->running || state_->result) return;
        state_->running = true;
        // The std::function is copied into the child's frame: it shares the
        // callable, which stays alive as long as the wait runs.
        boost::asio::co_spawn(executor, run(state_->wait), detail::AwaitedCompletion<T>(state_));
    }

  private:
    static boost::asio::awaitable<std::optional<T>>
    run(std::function<boost::asio::awaitable<std::optional<T>>()> wait) {
        auto next = wait();
        co_return co_await std::move(next);
    }

    std::shared_ptr<detail::AwaitedState<T>> state_;
};

template <class T, class F> Awaited<T> awaited(F wait) {
    return Awaited<T>(std::move(wait));
}

} // namespace storvane::ui
