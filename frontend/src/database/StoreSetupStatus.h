#pragma once

#include <cstdint>

#include "json/Describe.h"

namespace storvane::database {

// Where a store stands in its set-up, kept as the enumerator's name in the
// `status` column of the two store tables. A store is pending while it
// configures its categories or selects its manager, and active after.
enum class StoreSetupStatus : std::uint8_t {
    configuring_categories,
    selecting_manager,
    configuring_team,
    active
};
STORVANE_JSON_ENUM(StoreSetupStatus, configuring_categories, selecting_manager, configuring_team, active)

} // namespace storvane::database
