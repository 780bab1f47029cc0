#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "ui/ActionChannel.h"
#include "ui/Callback.h"
#include "ui/Fatal.h"
#include "ui/Mounted.h"
#include "ui/RenderScope.h"
#include "ui/Runtime.h"
#include "ui/Signal.h"
#include "ui/Tasks.h"

namespace storvane::ui {

// Hooks keep a component's state between renders. They are called while the
// component renders, in the same order on every render (not inside
// conditions or loops); the first render creates their state.

namespace detail {

std::string type_name(std::type_info const& type);
[[noreturn]] void hook_order_broken(Instance const& instance);
[[noreturn]] void missing_context(Instance const& instance, std::type_info const& type);

template <class H, class Make> H& next_hook(Make&& make) {
    Instance& instance = current_instance("a hook");
    if (instance.hook_cursor < instance.hooks.size()) {
        HookBase& hook = *instance.hooks[instance.hook_cursor];
        if (typeid(hook) != typeid(H)) hook_order_broken(instance);
        ++instance.hook_cursor;
        return static_cast<H&>(hook);
    }
    if (instance.link->stamp > 1) hook_order_broken(instance);
    std::unique_ptr<H> hook = std::forward<Make>(make)(instance);
    H& ref = *hook;
    instance.hooks.push_back(std::move(hook));
    ++instance.hook_cursor;
    return ref;
}

template <class T> struct ValueHook final : HookBase {
    explicit ValueHook(T v) : value(std::move(v)) {}
    T value;
};

struct FunctionHook final : HookBase {
    std::move_only_function<void()> function;
    bool on_unmount = false;
    void unmount() override {
        if (on_unmount && function) function();
    }
};

struct StartedHook final : HookBase {};

} // namespace detail

template <class T> class SignalHook final : public detail::HookBase {
  public:
    explicit SignalHook(T initial) : signal(std::move(initial)) {}
    void unmount() override { signal.state_->dead = true; }
    Signal<T> signal;
};

// A signal of this component, made from `initial` on the first render (or
// from `init()` when given a function).
template <class T>
    requires(!std::invocable<T>)
Signal<T> use_signal(T initial) {
    return detail::next_hook<SignalHook<T>>(
               [&](detail::Instance&) { return std::make_unique<SignalHook<T>>(std::move(initial)); })
        .signal;
}

template <class F>
    requires std::invocable<F>
auto use_signal(F init) -> Signal<std::invoke_result_t<F>> {
    using T = std::invoke_result_t<F>;
    return detail::next_hook<SignalHook<T>>(
               [&](detail::Instance&) { return std::make_unique<SignalHook<T>>(init()); })
        .signal;
}

// A value made by `init()` on the first render and kept, unchanged by
// renders, for the life of the component.
template <class F> auto& use_once(F init) {
    using T = std::invoke_result_t<F>;
    return detail::next_hook<detail::ValueHook<T>>(
               [&](detail::Instance&) { return std::make_unique<detail::ValueHook<T>>(init()); })
        .value;
}

// `f` (as given by the latest render) runs when the component is unmounted.
template <class F> void use_cleanup(F f) {
    auto& hook = detail::next_hook<detail::FunctionHook>([](detail::Instance&) {
        auto h = std::make_unique<detail::FunctionHook>();
        h->on_unmount = true;
        return h;
    });
    hook.function = std::move(f);
}

// `f` runs after every render of the component, once the host has its edits.
template <class F> void use_effect(F f) {
    auto& hook = detail::next_hook<detail::FunctionHook>(
        [](detail::Instance&) { return std::make_unique<detail::FunctionHook>(); });
    hook.function = std::move(f);
    auto& instance = detail::current_instance("use_effect");
    instance.runtime->defer_effect(instance.link, &hook.function);
}

// The nearest context of type T above this component (its own included),
// else a root context. A missing context is a programming error that stops
// the program with the component's and the type's names. Take contexts while
// rendering and capture the handles in tasks and handlers.
template <class T> T& use_context() {
    auto& instance = detail::current_instance("use_context");
    void* found = instance.runtime->find_context(&instance, typeid(T));
    if (!found) detail::missing_context(instance, typeid(T));
    return *static_cast<T*>(found);
}

// Provides `init()` (made on the first render) to this component and
// everything below it, found by its type.
template <class T, class F> T& use_context_provider(F init) {
    return *detail::next_hook<detail::ValueHook<std::shared_ptr<T>>>([&](detail::Instance& instance) {
                auto value = std::make_shared<T>(init());
                instance.contexts.push_back({&typeid(T), value});
                return std::make_unique<detail::ValueHook<std::shared_ptr<T>>>(std::move(value));
            }).value;
}

// Starts tasks owned by this component from handlers: copy the scope into
// the handler. The tasks end when the component is unmounted.
inline TaskScope use_tasks() {
    auto& instance = detail::current_instance("use_tasks");
    return instance.runtime->tasks_of(instance).scope();
}

// Starts `body()` once, after the first render, as a task of this component.
template <class F> void use_task(F body) {
    detail::next_hook<detail::StartedHook>([&](detail::Instance& instance) {
        instance.runtime->tasks_of(instance).scope().spawn(std::move(body));
        return std::make_unique<detail::StartedHook>();
    });
}

// An action coroutine: on the first render, makes the queue, starts
// `init(actions)` (returning awaitable<void>) as a task of this component,
// and provides the handle as a context of type Coroutine<A> to everything
// below. Later renders return the same handle.
template <class A, class F> Coroutine<A> use_coroutine(F init) {
    return detail::next_hook<detail::ValueHook<Coroutine<A>>>([&](detail::Instance& instance) {
               auto [handle, actions] = Actions<A>::make();
               instance.runtime->tasks_of(instance).scope().spawn(
                   [init = std::move(init), actions = std::move(actions)]() mutable {
                       return init(std::move(actions));
                   });
               instance.contexts.push_back({&typeid(Coroutine<A>), std::make_shared<Coroutine<A>>(handle)});
               return std::make_unique<detail::ValueHook<Coroutine<A>>>(std::move(handle));
           })
        .value;
}

// A callback of stable identity that calls the `f` of the latest render.
template <class Signature, class F> Callback<Signature> use_callback(F f) {
    auto& hook = detail::next_hook<detail::ValueHook<Callback<Signature>>>([](detail::Instance&) {
        Callback<Signature> callback;
        callback.target_ = std::make_shared<std::move_only_function<Signature>>();
        return std::make_unique<detail::ValueHook<Callback<Signature>>>(std::move(callback));
    });
    *hook.value.target_ = std::move(f);
    return hook.value;
}

} // namespace storvane::ui
