#pragma once

#include <boost/asio/awaitable.hpp>

#include "ui/SchedulerCore.h"

namespace storvane::ui {

// Timers of UI tasks. They run on the UI scheduler's clock (the manual clock
// of the in-memory host in tests) and end with the task that waits on them.
boost::asio::awaitable<void> sleep_until(TimePoint deadline);
boost::asio::awaitable<void> sleep_for(Clock::duration duration);

} // namespace storvane::ui
