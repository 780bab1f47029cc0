#pragma once

#include <string_view>

#include "ui/Node.h"

namespace storvane::ui {

// The stylesheet generated from the class names in the sources, shipped next
// to the program; every host serves it beside the page under this name.
inline constexpr std::string_view stylesheet_file = "app.css";
// The page's font, which the stylesheet names, shipped and served beside it.
inline constexpr std::string_view font_file = "inter.woff2";
// The face the stylesheet names for the kana and the ideographic punctuation
// (the comma between category ids among them), which the page's font lacks.
inline constexpr std::string_view kana_font_file = "noto-sans-jp-kana.woff2";

// The link to it in the document head, for the root component to render.
Node stylesheet_link();

} // namespace storvane::ui
