#pragma once

#include <functional>
#include <string>

#include "ui/MemoryHost.h"
#include "ui/Ui.h"

namespace storvane::testing {

struct ShowProps {
    ui::Callback<ui::Node()> render;
    friend bool operator==(ShowProps const&, ShowProps const&) = default;
};

inline ui::Node Show(ShowProps const& props) {
    return props.render();
}

// The HTML of what `render` builds, mounted alone.
inline std::string rendered_html(std::function<ui::Node()> render) {
    ui::MemoryHost host;
    host.render<Show>({ui::Callback<ui::Node()>(std::move(render))});
    return host.html();
}

} // namespace storvane::testing
