#include "base/Try.h"
#include "database/Projector.h"
#include "database/SynchronizationSteps.h"
#include "domain/Payloads.h"
#include "sqlite/Transaction.h"

namespace storvane::database {

namespace net = boost::asio;

namespace {

constexpr std::string_view upsert_category_sql =
    "INSERT INTO product_category_cache (category_id, category_json) VALUES (?1, ?2) "
    "ON CONFLICT(category_id) DO UPDATE SET category_json = excluded.category_json";
constexpr std::string_view update_category_revision_sql =
    "UPDATE product_category_sync_progress SET last_revision = ?1 WHERE slot = 1";
constexpr std::string_view update_inbox_cursor_sql =
    "UPDATE message_sync_progress SET last_inbox_id = ?1 WHERE slot = 1";

// The whole page or nothing of it: the transaction rolls back on any
// failure (and when the work is interrupted), so the cursor never moves
// past messages that were not kept.
SyncResult<ProjectionTopicSet> write_page(sqlite::Connection& connection, SyncPage const& page,
                                          std::optional<domain::ProductCategoryChanges> const& categories) {
    auto transaction = SV_TRY(sqlite::Transaction::begin_immediate(connection));
    ProjectionTopicSet topics;
    ProjectionMemo memo;
    for (std::size_t k = 0; k < page.reply.items.size(); ++k) {
        auto const& message = page.reply.items[k];
        if (is_category_change(message)) continue;
        // Already kept (by inbox id or by message id): projected back then.
        if (!SV_TRY(insert_synced_message(connection, page.rows[k]))) continue;
        topics.insert(ProjectionTopic::Messages);
        SV_CHECK(apply_message_to_projections(connection, message, topics, memo));
    }
    if (categories) {
        for (auto const& category : categories->items)
            SV_CHECK(connection.execute(upsert_category_sql, category.id,
                                        domain::product_category_to_json(category)));
        SV_CHECK(connection.execute(update_category_revision_sql, categories->next_revision));
        topics.insert(ProjectionTopic::ProductCategories);
    }
    SV_CHECK(connection.execute(update_inbox_cursor_sql, page.reply.next_inbox_id));
    SV_CHECK(transaction.commit());
    return topics;
}

} // namespace

SyncPage::SyncPage(domain::MessageSyncResponse read) : reply(std::move(read)) {
    rows.reserve(reply.items.size());
    for (auto const& message : reply.items)
        rows.push_back(is_category_change(message) ? SyncedMessageRow{} : synced_message_row(message));
}

net::awaitable<SyncStatus> apply_sync_page(Database const& database, ProjectionEvents const& events,
                                           SyncPage const& page,
                                           std::optional<domain::ProductCategoryChanges> const& categories) {
    auto work = [&page, &categories](sqlite::Connection& connection) {
        return write_page(connection, page, categories);
    };
    auto topics = co_await database.write(work);
    if (!topics) co_return std::unexpected(std::move(topics.error()));
    // Only now can a subscriber that reloads find the page's rows.
    publish_projection_change(events, *topics);
    co_return SyncStatus{};
}

} // namespace storvane::database
