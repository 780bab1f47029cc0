#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ui/Fatal.h"

namespace storvane::ui {

namespace detail {

struct Instance;

// The link from signals to one mounted component: cleared when the component
// is unmounted; `stamp` counts its renders, so that a subscription made by an
// earlier render is recognised as stale.
struct InstanceLink {
    Instance* instance = nullptr;
    std::uint64_t stamp = 0;
};

class SignalCore {
  public:
    // Reading while a component renders subscribes it.
    void track();
    // Marks every current reader for rendering again.
    void notify();
    // A signal of an unmounted component takes no writes.
    bool dead = false;

  private:
    struct Subscriber {
        std::shared_ptr<InstanceLink> link;
        std::uint64_t stamp;
    };
    void prune();

    std::vector<Subscriber> subscribers_;
    std::size_t prune_at_ = 8;
};

template <class T> struct SignalState : SignalCore {
    explicit SignalState(T v) : value(std::move(v)) {}
    T value;
};

} // namespace detail

template <class T> class SignalHook;

// A value of the UI thread that components read and handlers and tasks
// write. The handle is cheap to copy; copies refer to the same value and
// compare equal (signals in props compare by identity). Reading it while a
// component renders subscribes that component; every write renders its
// readers again (once per render pass, however many writes). A signal made
// by use_signal stops taking writes when its component is unmounted, and no
// write ever renders an unmounted component. UI thread only.
template <class T> class Signal {
  public:
    // A handle to nothing; give it a value before use.
    Signal() = default;
    // A signal that belongs to no component (root contexts, tests).
    explicit Signal(T initial) : state_(std::make_shared<detail::SignalState<T>>(std::move(initial))) {}

    // The current value; subscribes the rendering component. The reference
    // is valid until the next write.
    T const& get() const {
        state().track();
        return state().value;
    }
    T const& operator()() const { return get(); }
    // The current value, without subscribing.
    T const& peek() const { return state().value; }

    void set(T value) const {
        auto& s = state();
        if (s.dead) return;
        s.value = std::move(value);
        s.notify();
    }

    // Changes the value in place: `change(T&)`.
    template <class F> void update(F&& change) const {
        auto& s = state();
        if (s.dead) return;
        std::forward<F>(change)(s.value);
        s.notify();
    }

    friend bool operator==(Signal const& a, Signal const& b) { return a.state_ == b.state_; }

  private:
    friend class SignalHook<T>;

    detail::SignalState<T>& state() const {
        if (!state_) fatal("a signal handle was used before it was given a signal");
        return *state_;
    }

    std::shared_ptr<detail::SignalState<T>> state_;
};

} // namespace storvane::ui
