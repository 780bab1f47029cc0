#include "database/Projector.h"
#include "database/SynchronizationSteps.h"
#include "domain/Payloads.h"
#include "sqlite/Transaction.h"

namespace storvane::database {

namespace net = boost::asio;

namespace {

constexpr std::string_view insert_message_sql =
    "INSERT OR IGNORE INTO synced_messages (inbox_id, message_id, message_json, conversation_id) "
    "VALUES (?1, ?2, ?3, ?4)";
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
    for (std::size_t k = 0; k < page.reply.items.size(); ++k) {
        auto const& message = page.reply.items[k];
        if (is_category_change(message)) continue;
        auto const stored = SV_TRY(connection.execute(insert_message_sql, message.inbox_id, page.ids[k],
                                                      page.texts[k], message.conversation_id));
        // Already kept (by inbox id or by message id): projected back then.
        if (stored == 0) continue;
        topics.insert(ProjectionTopic::Messages);
        SV_CHECK(apply_message_to_projections(connection, message, topics));
    }
    if (categories) {
        for (auto const& category : categories->items)
            SV_CHECK(connection.execute(upsert_category_sql, category.id, domain::product_category_to_json(category)));
        SV_CHECK(connection.execute(update_category_revision_sql, categories->next_revision));
        topics.insert(ProjectionTopic::ProductCategories);
    }
    SV_CHECK(connection.execute(update_inbox_cursor_sql, page.reply.next_inbox_id));
    SV_CHECK(transaction.commit());
    return topics;
}

} // namespace

SyncPage::SyncPage(domain::MessageSyncResponse read) : reply(std::move(read)) {
    ids.resize(reply.items.size());
    texts.resize(reply.items.size());
    for (std::size_t k = 0; k < reply.items.size(); ++k) {
        if (is_category_change(reply.items[k])) continue;
        ids[k] = reply.items[k].id.to_string();
        domain::write_visible_message(texts[k], reply.items[k]);
    }
}

net::awaitable<SyncStatus> apply_sync_page(Database const& database, ProjectionEvents const& events,
                                           SyncPage const& page,
                                           std::optional<domain::ProductCategoryChanges> const& categories) {
    auto work = [&page, &categories](sqlite::Connection& connection) {
        return write_page(connection, page, categories);
    };
    auto topics = co_await database.run(work);
    if (!topics) co_return std::unexpected(std::move(topics.error()));
    // Only now can a subscriber that reloads find the page's rows.
    publish_projection_change(events, *topics);
    co_return SyncStatus{};
}

} // namespace storvane::database
