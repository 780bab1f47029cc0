#pragma once

#include <string_view>

namespace storvane::ui {

// Stops the program on a programming error of a component (a hook out of
// order, a missing context, an event attribute): such a tree can not be
// rendered correctly, and a test shows the message.
[[noreturn]] void fatal(std::string_view message);

} // namespace storvane::ui
