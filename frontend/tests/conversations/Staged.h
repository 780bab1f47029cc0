#pragma once

// Shows one component in a host whose root stays mounted: each show() gives
// the component new props, as a parent's render would.

#include <optional>

#include "ui/MemoryHost.h"
#include "ui/Ui.h"

namespace storvane::testing {

template <auto Fn> struct StageProps {
    ui::Signal<std::optional<ui::detail::PropsType<Fn>>> props;
    friend bool operator==(StageProps const&, StageProps const&) = default;
};

template <auto Fn> ui::Node Stage(StageProps<Fn> const& stage) {
    auto const& props = stage.props.get();
    return props ? ui::component<Fn>(*props) : ui::nothing();
}

template <auto Fn> class Staged {
  public:
    using Props = ui::detail::PropsType<Fn>;

    explicit Staged(ui::MemoryHost& host) : host_(host) {}

    void show(Props props) {
        if (!mounted_) {
            host_.render<Stage<Fn>>({props_});
            mounted_ = true;
        }
        props_.set(std::move(props));
        host_.settle();
    }
    void hide() {
        props_.set(std::nullopt);
        host_.settle();
    }

  private:
    ui::MemoryHost& host_;
    ui::Signal<std::optional<Props>> props_{std::optional<Props>()};
    bool mounted_ = false;
};

} // namespace storvane::testing
