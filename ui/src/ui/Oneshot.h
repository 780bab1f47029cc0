#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "ui/Source.h"

namespace storvane::ui {

namespace detail {

template <class T> struct OneshotState : SourceState {
    std::optional<T> value;
    bool sender_gone = false;
};

} // namespace detail

template <class T> class OneshotReceiver;

// A one-shot reply: the sender is moved into an action, the receiver awaits
// the one value. Dropping the sender unanswered (the coroutine ended, or the
// action was dropped) ends the wait with none. Thread-safe.
template <class T> class OneshotSender : public detail::SenderEnd<detail::OneshotState<T>> {
  public:
    void send(T value) {
        if (!this->state_) return;
        this->change([&](detail::OneshotState<T>& s) {
            s.value = std::move(value);
            s.sender_gone = true;
        });
        this->state_.reset();
    }

  private:
    template <class U> friend std::pair<OneshotSender<U>, OneshotReceiver<U>> oneshot();

    explicit OneshotSender(std::shared_ptr<detail::OneshotState<T>> state)
        : detail::SenderEnd<detail::OneshotState<T>>(std::move(state)) {}
};

template <class T> class OneshotReceiver {
  public:
    using Item = T;

    OneshotReceiver(OneshotReceiver&&) noexcept = default;
    OneshotReceiver& operator=(OneshotReceiver&&) noexcept = default;

    // The value, or none when the sender went without answering.
    boost::asio::awaitable<std::optional<T>> wait() { return detail::next_of(*this); }

    Polled<T> poll() {
        std::lock_guard lock(state_->mutex);
        if (state_->value) {
            T value = std::move(*state_->value);
            state_->value.reset();
            return Polled<T>::ready(std::move(value));
        }
        return state_->sender_gone ? Polled<T>::ended() : Polled<T>::pending();
    }

    void arm(detail::Waker waker) { state_->arm(std::move(waker)); }

  private:
    template <class U> friend std::pair<OneshotSender<U>, OneshotReceiver<U>> oneshot();

    explicit OneshotReceiver(std::shared_ptr<detail::OneshotState<T>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::OneshotState<T>> state_;
};

template <class T> std::pair<OneshotSender<T>, OneshotReceiver<T>> oneshot() {
    auto state = std::make_shared<detail::OneshotState<T>>();
    return {OneshotSender<T>(state), OneshotReceiver<T>(state)};
}

} // namespace storvane::ui
