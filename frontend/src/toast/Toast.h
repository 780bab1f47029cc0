#pragma once

#include <cstdint>
#include <string>

namespace storvane::toast {

// One notice on screen: the text as it was pushed, and an id unique within
// the process (see next_toast_id).
struct Toast {
    std::string message;
    std::uint64_t id = 0;

    friend bool operator==(Toast const&, Toast const&) = default;
};

// The next id of the process-wide toast counter: 1 first, then 2, 3, ... in
// push order, from any thread.
std::uint64_t next_toast_id();

} // namespace storvane::toast
