#pragma once

#include <string>
#include <string_view>

#include "ui/Node.h"

namespace storvane::ui {

// A line icon of the icon set, drawn as SVG elements at `size` by `size`
// pixels with its stroke in the current text colour:
//
//   el("button").cls("flex items-center gap-2")(icon("circle-plus", 16), "Add store")
//   icon("lock-keyhole", 15, "text-stone-400")
//
// Write the name as a literal inside icon(...): the build embeds exactly the
// icons named that way and refuses names the icon set lacks. A name that was
// not embedded is a programming error and stops the program.
struct IconProps {
    std::string name;
    int size = 24;
    std::string classes;
    bool operator==(IconProps const&) const = default;
};

Node Icon(IconProps const& props);

Node icon(std::string_view name, int size, std::string_view classes = {});

} // namespace storvane::ui
