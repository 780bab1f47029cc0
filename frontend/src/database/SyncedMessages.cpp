#include "database/SyncedMessages.h"

#include "database/ColumnValues.h"
#include "database/ConversationQueries.h"
#include "domain/Payloads.h"

namespace storvane::database {

SyncedMessageRow synced_message_row(domain::VisibleMessage const& message) {
    SyncedMessageRow row;
    row.inbox_id = message.inbox_id;
    row.message_id = message.id.to_string();
    domain::write_visible_message(row.message_json, message);
    row.conversation_id = message.conversation_id;
    row.displayed = is_displayed_message_kind(message.content);
    if (message.author_user_id) row.author_user_id = message.author_user_id->to_string();
    row.created_at = column_time_text(message.created_at);
    return row;
}

StoreResult<bool> insert_synced_message(sqlite::Connection& connection, SyncedMessageRow const& row) {
    auto const inserted = SV_TRY(connection.execute(
        "INSERT OR IGNORE INTO synced_messages (inbox_id, message_id, message_json, conversation_id, displayed, "
        "author_user_id, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
        row.inbox_id, row.message_id, row.message_json, row.conversation_id, std::int64_t{row.displayed},
        row.author_user_id, row.created_at));
    return inserted > 0;
}

} // namespace storvane::database
