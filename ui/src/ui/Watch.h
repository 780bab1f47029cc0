#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "ui/Source.h"

namespace storvane::ui {

namespace detail {

template <class T> struct WatchState : SourceState {
    T value;
    std::uint64_t version = 0;
    bool sender_gone = false;
    bool receiver_gone = false;
};

} // namespace detail

template <class T> class WatchReceiver;

// The latest value of something that changes on another thread, such as the
// topics of the store's last projection change. The sender publishes from
// any thread and never waits; a receiver that did not look in between sees
// only the latest value, once. Senders learn from `send` or `is_closed` that
// the receiver is gone, so a registry can drop the subscriber.
template <class T> class WatchSender : public detail::SenderEnd<detail::WatchState<T>> {
  public:
    // False when the receiver is gone (the value is then dropped).
    bool send(T value) const {
        bool delivered = false;
        this->change([&](detail::WatchState<T>& s) {
            if (s.receiver_gone) return;
            s.value = std::move(value);
            ++s.version;
            delivered = true;
        });
        return delivered;
    }

    bool is_closed() const {
        std::lock_guard lock(this->state_->mutex);
        return this->state_->receiver_gone;
    }

  private:
    template <class U> friend std::pair<WatchSender<U>, WatchReceiver<U>> watch(U initial);

    explicit WatchSender(std::shared_ptr<detail::WatchState<T>> state)
        : detail::SenderEnd<detail::WatchState<T>>(std::move(state)) {}
};

template <class T> class WatchReceiver {
  public:
    using Item = T;

    WatchReceiver(WatchReceiver&&) noexcept = default;
    WatchReceiver& operator=(WatchReceiver&&) noexcept = default;
    ~WatchReceiver() {
        if (!state_) return;
        std::lock_guard lock(state_->mutex);
        state_->receiver_gone = true;
        state_->waker.reset();
    }

    // The value after a change that this receiver has not seen yet; none
    // once the sender is gone and every change has been seen.
    boost::asio::awaitable<std::optional<T>> changed() { return detail::next_of(*this); }

    Polled<T> poll() {
        std::lock_guard lock(state_->mutex);
        if (state_->version != seen_) {
            seen_ = state_->version;
            return Polled<T>::ready(state_->value);
        }
        return state_->sender_gone ? Polled<T>::ended() : Polled<T>::pending();
    }

    void arm(detail::Waker waker) { state_->arm(std::move(waker)); }

  private:
    template <class U> friend std::pair<WatchSender<U>, WatchReceiver<U>> watch(U initial);

    explicit WatchReceiver(std::shared_ptr<detail::WatchState<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::WatchState<T>> state_;
    std::uint64_t seen_ = 0;
};

// A watch whose value starts as `initial`, which counts as seen.
template <class T> std::pair<WatchSender<T>, WatchReceiver<T>> watch(T initial) {
    auto state = std::make_shared<detail::WatchState<T>>();
    state->value = std::move(initial);
    return {WatchSender<T>(state), WatchReceiver<T>(state)};
}

} // namespace storvane::ui
