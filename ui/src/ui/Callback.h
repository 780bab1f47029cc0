#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace storvane::ui {

template <class Signature> class Callback;

template <class Signature, class F> Callback<Signature> use_callback(F f);

// An event handler passed as a prop. Copies share one target, and two
// callbacks compare equal only when they are copies of each other, so a
// child whose props hold a callback renders again only when it is given a
// different one. use_callback keeps one identity across renders while
// calling the latest function.
template <class R, class... Args> class Callback<R(Args...)> {
  public:
    Callback() = default;

    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, Callback> && std::invocable<F&, Args...>)
    Callback(F f) : target_(std::make_shared<std::move_only_function<R(Args...)>>(std::move(f))) {}

    R operator()(Args... args) const { return (*target_)(std::forward<Args>(args)...); }
    explicit operator bool() const { return target_ && *target_; }

    friend bool operator==(Callback const& a, Callback const& b) { return a.target_ == b.target_; }

  private:
    template <class Signature, class F> friend Callback<Signature> use_callback(F f);

    std::shared_ptr<std::move_only_function<R(Args...)>> target_;
};

} // namespace storvane::ui
