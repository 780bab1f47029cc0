#pragma once

// The steps of a synchronisation pass, each its own asynchronous operation.
// They borrow their arguments: the pass awaits each step at once.

#include "database/Synchronization.h"
#include "domain/Replies.h"
#include "domain/VisibleMessage.h"

#include <optional>
#include <string_view>
#include <variant>

namespace storvane::database {

// A product-categories-changed message only says that the category cache
// is stale; the pass fetches the changes instead of keeping it.
inline bool is_category_change(domain::VisibleMessage const& message) {
    return std::holds_alternative<domain::message_content::ProductCategoriesChanged>(message.content);
}

// Column 0 of the first row of `sql` as an integer; 0 when there is no row.
boost::asio::awaitable<SyncResult<std::int64_t>> read_progress(Database const& database, std::string_view sql);

// The stored inbox position after which the next page starts; 0 when none
// is stored.
boost::asio::awaitable<SyncResult<std::int64_t>> read_inbox_cursor(Database const& database);

// The category changes after the stored category revision.
boost::asio::awaitable<SyncResult<domain::ProductCategoryChanges>>
fetch_product_category_changes(Database const& database, SyncService const& service);

// Writes one non-empty page in one immediate transaction, then publishes
// the topics it changed.
boost::asio::awaitable<SyncStatus> apply_sync_page(Database const& database, ProjectionEvents const& events,
                                                   domain::MessageSyncResponse const& page,
                                                   std::optional<domain::ProductCategoryChanges> const& categories);

// Fetches and stores the profiles of conversation members that have none.
boost::asio::awaitable<SyncStatus> fill_member_profiles(Database const& database, ProjectionEvents const& events,
                                                        SyncService const& service);

} // namespace storvane::database
