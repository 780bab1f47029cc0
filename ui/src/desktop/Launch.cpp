#include "desktop/Launch.h"

#include <cstdio>
#include <cstdlib>

namespace storvane::desktop {

void end_process(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

void fail_launch(std::string_view error) {
    std::fprintf(stderr, "Error: %.*s\n", static_cast<int>(error.size()), error.data());
    end_process(1);
}

} // namespace storvane::desktop
