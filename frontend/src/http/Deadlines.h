#pragma once

#include <chrono>
#include <optional>

#include "http/Timeouts.h"

namespace storvane::http {

// The time limits of one request turned into instants when it starts.
struct Deadlines {
    using Clock = std::chrono::steady_clock;

    std::optional<Clock::time_point> connect; // never later than `whole`
    std::optional<Clock::time_point> whole;

    static Deadlines starting_now(Timeouts const& timeouts) {
        auto const now = Clock::now();
        Deadlines deadlines;
        if (timeouts.whole) deadlines.whole = now + *timeouts.whole;
        deadlines.connect = deadlines.whole;
        if (timeouts.connect && (!deadlines.connect || now + *timeouts.connect < *deadlines.connect))
            deadlines.connect = now + *timeouts.connect;
        return deadlines;
    }
};

} // namespace storvane::http
