#pragma once

#include <string>
#include <string_view>

#include "time/Timestamp.h"

namespace storvane::workspace {

// The instant written by a strftime-style pattern in UTC, never in the
// machine's time zone. Understood: %Y (year), %m (month 01-12), %d (day
// 01-31), %-d (day without a leading zero), %b and %B (English month name,
// abbreviated and full), %H (hour 00-23), %M (minute), %S (second) and %%.
// Anything else is copied as it stands.
//
//   format_utc(t, "%b %-d %H:%M")          "Mar 5 09:07"
//   format_utc(t, "%B %-d, %Y at %H:%M")   "March 5, 2026 at 14:07"
std::string format_utc(time::Timestamp instant, std::string_view pattern);

// The current time, in UTC.
time::Timestamp utc_now();

} // namespace storvane::workspace
