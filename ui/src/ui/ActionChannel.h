#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "ui/Source.h"

namespace storvane::ui {

namespace detail {

template <class A> struct ActionState : SourceState {
    std::deque<A> items;
    bool receiver_gone = false;
    bool senders_gone = false;
};

} // namespace detail

template <class A> class Actions;

// The handle of an action coroutine: the sending side of its unbounded queue.
// Cheap to copy; copies are captured by handlers and tasks and provided as a
// context. `send` never waits. An action sent while the body runs is kept
// until the body takes it; after the body has ended (it returned, or its
// component was removed) a send is dropped and returns false.
template <class A> class Coroutine {
  public:
    bool send(A action) const {
        std::optional<detail::Waker> waker;
        {
            std::lock_guard lock(token_->state->mutex);
            if (token_->state->receiver_gone) return false;
            token_->state->items.push_back(std::move(action));
            waker = token_->state->take_waker();
        }
        detail::wake(waker);
        return true;
    }

    friend bool operator==(Coroutine const& a, Coroutine const& b) { return a.token_ == b.token_; }

  private:
    template <class> friend class Actions;

    // The last copy of the handle going means no action can come any more.
    struct Token {
        std::shared_ptr<detail::ActionState<A>> state;
        ~Token() {
            std::optional<detail::Waker> waker;
            {
                std::lock_guard lock(state->mutex);
                state->senders_gone = true;
                waker = state->take_waker();
            }
            detail::wake(waker);
        }
    };

    explicit Coroutine(std::shared_ptr<detail::ActionState<A>> state)
        : token_(std::make_shared<Token>(std::move(state))) {}

    std::shared_ptr<Token> token_;
};

// The receiving side, owned by the coroutine's body. Nothing is lost on the
// way: the queue is never closed under a sender (unlike Asio's experimental
// channel, whose close drops what is buffered); it reports its end only when
// it is empty and every handle is gone, and when the body drops it, actions
// still queued are destroyed with it (their one-shot replies then report a
// closed channel to whoever waits on them).
template <class A> class Actions {
  public:
    using Item = A;

    // A new queue: the handle for senders and the receiving side for the body.
    static std::pair<Coroutine<A>, Actions> make() {
        auto state = std::make_shared<detail::ActionState<A>>();
        return {Coroutine<A>(state), Actions(state)};
    }

    Actions(Actions&&) noexcept = default;
    Actions& operator=(Actions&&) noexcept = default;
    ~Actions() {
        if (!state_) return;
        std::deque<A> dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->receiver_gone = true;
            dropped.swap(state_->items);
            state_->waker.reset();
        }
    }

    // The next action in the order sent; none when the queue has ended.
    boost::asio::awaitable<std::optional<A>> next() { return detail::next_of(*this); }

    Polled<A> poll() {
        std::lock_guard lock(state_->mutex);
        if (!state_->items.empty()) {
            A item = std::move(state_->items.front());
            state_->items.pop_front();
            return Polled<A>::ready(std::move(item));
        }
        return state_->senders_gone ? Polled<A>::ended() : Polled<A>::pending();
    }

    void arm(detail::Waker waker) { state_->arm(std::move(waker)); }

  private:
    explicit Actions(std::shared_ptr<detail::ActionState<A>> state) : state_(std::move(state)) {}

    std::shared_ptr<detail::ActionState<A>> state_;
};

} // namespace storvane::ui
