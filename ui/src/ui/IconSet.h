#pragma once

#include <span>
#include <string_view>

namespace storvane::ui {

// The line icons embedded in the program: only those the sources name in a
// call to icon(...) with a literal name, generated at build time from the shape
// table of the icon set (ui/tools/embed-icons.mjs). Each icon is a few SVG
// shapes drawn with a stroke on a 24 by 24 grid.
struct IconAttribute {
    std::string_view name;
    std::string_view value;
};

struct IconShape {
    std::string_view tag; // path, circle, rect, line, ellipse, polyline, polygon
    std::span<IconAttribute const> attributes;
};

struct IconGlyph {
    std::string_view name; // the icon set's kebab-case name
    std::span<IconShape const> shapes;
};

// Sorted by name.
std::span<IconGlyph const> embedded_icons();

// The embedded icon of that name, or null.
IconGlyph const* find_icon(std::string_view name);

} // namespace storvane::ui
