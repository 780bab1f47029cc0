/*
 * Puts a link to the app's stylesheet into the document head.
 */
#include "ui/Stylesheet.h"

namespace storvane::ui {

Node stylesheet_link() {
    return in_head(el("link").attr("rel", "stylesheet").attr("href", stylesheet_file));
}

} // namespace storvane::ui
