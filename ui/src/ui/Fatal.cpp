/*
 * Prints the message to stderr, flushes it and aborts, so control never returns to the caller.
 */
#include "ui/Fatal.h"

#include <cstdio>
#include <cstdlib>

namespace storvane::ui {

void fatal(std::string_view message) {
    std::fprintf(stderr, "storvane ui: %.*s\n", static_cast<int>(message.size()), message.data());
    std::fflush(stderr);
    std::abort();
}

} // namespace storvane::ui
