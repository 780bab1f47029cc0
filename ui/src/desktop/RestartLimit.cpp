#include "desktop/RestartLimit.h"

namespace storvane::desktop {

bool RestartLimit::may_restart(Clock::time_point now) {
    while (!recent_.empty() && now - recent_.front() >= span_)
        recent_.pop_front();
    recent_.push_back(now);
    return recent_.size() < ends_;
}

} // namespace storvane::desktop
