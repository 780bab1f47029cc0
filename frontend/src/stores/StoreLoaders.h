#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "database/ConversationQueries.h"
#include "database/Database.h"
#include "database/MemberQueries.h"
#include "database/ProjectionEvents.h"
#include "database/StoreError.h"
#include "domain/Product.h"
#include "domain/StoreGroup.h"
#include "sqlite/Connection.h"
#include "toast/ToastSink.h"
#include "ui/Signal.h"
#include "uuid/Uuid.h"

// The loaders behind the pages of one store.
namespace storvane::stores {

// What the store overview shows; written by load_store_overview only.
struct StoreOverviewData {
    ui::Signal<std::vector<database::ConversationMember>> members; // of the store's conversation, by user id
    ui::Signal<std::vector<domain::StoreGroup>> groups;            // by group id
    ui::Signal<std::vector<domain::ProductCategory>> product_categories; // the whole cache, by id
    ui::Signal<std::optional<uuid::Uuid>> current_user_id;               // the viewer
};

// What the store workspace page keeps for its conversation views; written
// by load_store_workspace only.
struct StoreWorkspaceData {
    ui::Signal<std::vector<database::ConversationSummary>> conversations; // all of the user's
    ui::Signal<std::vector<database::ConversationContact>> contacts;
    ui::Signal<bool> loading; // until the first pass has ended
};

// The groups of one store by ascending group id; a group that does not
// read fails the whole read.
database::StoreResult<std::vector<domain::StoreGroup>> load_store_groups(sqlite::Connection& connection,
                                                                         std::int64_t store_id);

// Reads members, groups, categories and the viewer's id, each on its own,
// and writes all four only when all four succeeded; otherwise toasts
// "Unable to load the store overview: " and the first failure (in that
// order) and keeps the previous data. Again after every accepted change.
boost::asio::awaitable<void> load_store_overview(StoreOverviewData data, database::Database database,
                                                 std::shared_ptr<toast::ToastSink> toasts,
                                                 std::int64_t conversation_id, std::int64_t store_id,
                                                 database::ProjectionChangeReceiver changes);

// Reads the conversation summaries once and the contacts among their
// members, each written when it succeeded (failures are dropped silently;
// without summaries there are no contacts), then clears `loading`. Again
// after every accepted change.
boost::asio::awaitable<void> load_store_workspace(StoreWorkspaceData data, database::Database database,
                                                  database::ProjectionChangeReceiver changes);

} // namespace storvane::stores
