#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace storvane::desktop {

// How often the web view's page may start again after its process ended:
// a process that ends again and again at once (a driver that crashes it on
// every start) would otherwise keep the window reloading for ever. The
// clock is the caller's, so that a test needs no waiting.
class RestartLimit {
  public:
    using Clock = std::chrono::steady_clock;

    // Gives up at the `ends`-th end within `span`.
    RestartLimit(std::size_t ends, Clock::duration span) : ends_(ends), span_(span) {}

    // Counts one end at `now`: whether the page may start again.
    bool may_restart(Clock::time_point now);

  private:
    std::size_t ends_;
    Clock::duration span_;
    std::deque<Clock::time_point> recent_;
};

} // namespace storvane::desktop
