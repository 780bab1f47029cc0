#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "database/StoreError.h"
#include "database/StoreSetupStatus.h"
#include "domain/PlainEnums.h"
#include "domain/Product.h"
#include "domain/Store.h"
#include "domain/UserProfile.h"
#include "sqlite/Connection.h"

// The signed-in user, the cached product categories and the user's stores,
// as the projection tables hold them. Each runs one statement outside any
// transaction on the given connection.
namespace storvane::database {

// The signed-in user as the inbox describes them.
struct LocalUser {
    domain::UserRole role = domain::UserRole::merchant;
    domain::UserProfile profile;

    friend bool operator==(LocalUser const&, LocalUser const&) = default;
};

// One of the user's stores, active or still being set up.
struct ProjectedStore {
    std::int64_t store_id = 0;
    domain::StoreDefinition definition;
    StoreSetupStatus status = StoreSetupStatus::configuring_categories;
    std::vector<std::int64_t> category_ids;
    // The configuration conversation of an active store, the build
    // conversation of a pending one.
    std::int64_t conversation_id = 0;

    friend bool operator==(ProjectedStore const&, ProjectedStore const&) = default;
};

// Absent before the inbox has described the user.
StoreResult<std::optional<LocalUser>> load_current_user(sqlite::Connection& connection);

// Every cached category, inactive ones included, by ascending id.
StoreResult<std::vector<domain::ProductCategory>> load_product_categories(sqlite::Connection& connection);

// The active stores and, for a merchant (or while the user is not known
// yet), the stores still being set up; by ascending store id. A store with
// both rows is listed once, as active.
StoreResult<std::vector<ProjectedStore>> load_stores(sqlite::Connection& connection);

} // namespace storvane::database
