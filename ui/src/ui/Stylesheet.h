#pragma once

#include "ui/Node.h"

#include <string_view>

namespace storvane::ui {

// The stylesheet generated from the class names in the sources, shipped next
// to the program; every host serves it beside the page under this name.
inline constexpr std::string_view stylesheet_file = "app.css";
// The page's font, which the stylesheet names, shipped and served beside it.
inline constexpr std::string_view font_file = "inter.woff2";

// The link to it in the document head, for the root component to render.
Node stylesheet_link();

} // namespace storvane::ui
