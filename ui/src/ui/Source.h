#pragma once

#include <concepts>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "ui/WaitPoint.h"

namespace storvane::ui {

// What one look at a source found.
template <class T> struct Polled {
    enum class State { pending, ready, ended };
    State state = State::pending;
    std::optional<T> value;

    static Polled pending() { return {}; }
    static Polled ended() { return {State::ended, std::nullopt}; }
    static Polled ready(T value) { return {State::ready, std::move(value)}; }
};

// A receiving side that one UI task awaits: action channels, one-shot
// replies and watches. `arm` hands the source the waker of the task before it
// looks, so a value that arrives between the look and the wait is not missed.
template <class S>
concept Source = requires(S& s, detail::Waker w) {
    typename S::Item;
    { s.poll() } -> std::same_as<Polled<typename S::Item>>;
    s.arm(std::move(w));
};

namespace detail {

// The part every source shares: the lock and the waker of its one waiter.
struct SourceState {
    std::mutex mutex;
    std::optional<Waker> waker;

    // Call with the lock held; wake outside it.
    std::optional<Waker> take_waker() { return std::exchange(waker, std::nullopt); }

    void arm(Waker next) {
        std::lock_guard lock(mutex);
        waker = std::move(next);
    }
};

inline void wake(std::optional<Waker> const& waker) {
    if (waker) waker->wake();
}

// The sending end of a one-sender source (one-shot reply, watch): moving it
// keeps the channel open; destroying it tells the receiver that nothing more
// will come. `State` has a `sender_gone` flag.
template <class State> class SenderEnd {
  public:
    SenderEnd(SenderEnd&&) noexcept = default;
    SenderEnd& operator=(SenderEnd&& other) noexcept {
        if (this != &other) {
            close();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~SenderEnd() { close(); }

  protected:
    explicit SenderEnd(std::shared_ptr<State> state) : state_(std::move(state)) {}

    // Runs `change(state)` under the lock, then wakes the receiver.
    template <class F> void change(F&& f) const {
        std::optional<Waker> waker;
        {
            std::lock_guard lock(state_->mutex);
            std::forward<F>(f)(*state_);
            waker = state_->take_waker();
        }
        wake(waker);
    }

    void close() {
        if (!state_) return;
        change([](State& s) { s.sender_gone = true; });
        state_.reset();
    }

    std::shared_ptr<State> state_;
};

template <Source S> boost::asio::awaitable<std::optional<typename S::Item>> next_of(S& source) {
    auto ex = co_await boost::asio::this_coro::executor;
    auto point = std::make_shared<WaitPoint>();
    Waker waker{ui_executor_of(ex), point};
    for (;;) {
        source.arm(waker);
        auto polled = source.poll();
        if (polled.state != Polled<typename S::Item>::State::pending) co_return std::move(polled.value);
        co_await point->async_wait(boost::asio::use_awaitable);
    }
}

} // namespace detail
} // namespace storvane::ui
