#pragma once

#include <string_view>

#include "database/StoreSetupStatus.h"

// The words in which the store pages and the store entries show a store.
namespace storvane::stores {

// Where a store stands in its set-up: "Categories need confirmation",
// "Operations manager selection", "Team configuration", "Active".
std::string_view store_status_label(database::StoreSetupStatus status);

} // namespace storvane::stores
