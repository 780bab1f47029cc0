#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "ui/Node.h"
#include "ui/PropsPool.h"

namespace storvane::ui {

namespace detail {

// A component's props, type-erased: the runtime compares them with the
// previous ones and renders the component from them.
class ComponentProps {
  public:
    explicit ComponentProps(void const* type) : type_(type) {}
    virtual ~ComponentProps() = default;

    static void* operator new(std::size_t size) { return allocate_props(size); }
    static void operator delete(void* block, std::size_t size) noexcept { release_props(block, size); }

    // One address per component function: the component's type.
    void const* type() const { return type_; }
    virtual std::string_view name() const = 0;
    // `other` is of the same type.
    virtual bool equals(ComponentProps const& other) const = 0;
    virtual Node render() const = 0;

  private:
    void const* type_;
};

std::string component_name_from(std::string_view pretty_function);

template <auto Fn> std::string_view component_name() {
    static std::string const name = component_name_from(__PRETTY_FUNCTION__);
    return name;
}

template <class F> struct ComponentTraits;
template <> struct ComponentTraits<Node (*)()> {
    using Props = void;
};
template <class P> struct ComponentTraits<Node (*)(P)> {
    using Props = std::remove_cvref_t<P>;
};

template <auto Fn, class Props> class PropsOf final : public ComponentProps {
  public:
    explicit PropsOf(Props&& props) : ComponentProps(&tag), props_(std::move(props)) {}
    std::string_view name() const override { return component_name<Fn>(); }
    bool equals(ComponentProps const& other) const override {
        return props_ == static_cast<PropsOf const&>(other).props_;
    }
    Node render() const override { return Fn(props_); }

  private:
    static inline char const tag = 0;
    Props props_;
};

template <auto Fn> class PropsOf<Fn, void> final : public ComponentProps {
  public:
    PropsOf() : ComponentProps(&tag) {}
    std::string_view name() const override { return component_name<Fn>(); }
    bool equals(ComponentProps const&) const override { return true; }
    Node render() const override { return Fn(); }

  private:
    static inline char const tag = 0;
};

template <auto Fn> using PropsType = typename ComponentTraits<decltype(Fn)>::Props;

} // namespace detail

// A component is a function `Node Name(NameProps const& props)` (or without
// props) that renders its output from its props, hooks and signals. It is
// rendered again when its props differ from the last ones (by their ==:
// values by value, signals and callbacks by identity) or when a signal it
// read is written. Given equal props, the component keeps its output but
// holds the new props object in place of the old one: handlers, effects
// and tasks take what they need from the props by value, never by
// reference.
//   component<Counter>({.start = 3})
template <auto Fn>
    requires std::same_as<detail::PropsType<Fn>, void>
Node component() {
    return detail::NodeAccess::component(std::make_unique<detail::PropsOf<Fn, void>>());
}

template <auto Fn>
    requires(!std::same_as<detail::PropsType<Fn>, void>)
Node component(detail::PropsType<Fn> props) {
    static_assert(std::equality_comparable<detail::PropsType<Fn>>,
                  "component props need == (= default) so that equal props skip the render");
    return detail::NodeAccess::component(
        std::make_unique<detail::PropsOf<Fn, detail::PropsType<Fn>>>(std::move(props)));
}

} // namespace storvane::ui
