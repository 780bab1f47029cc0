#pragma once

#include "uuid/Uuid.h"

namespace storvane::uuid {

// A new UUID of version 7: the Unix time in milliseconds, then random bits.
// Ids made by one process sort in the order they were made, also within
// one millisecond (a counter takes the place of the first random bits), so
// the service can order and deduplicate the commands that carry them.
// Safe to call from any thread.
Uuid new_time_ordered();

} // namespace storvane::uuid
