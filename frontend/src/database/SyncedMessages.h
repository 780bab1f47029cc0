#pragma once

#include "database/StoreError.h"
#include "domain/VisibleMessage.h"
#include "sqlite/Connection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace storvane::database {

// A message as synced_messages keeps it: its JSON text, and beside it what
// the conversation list and the read marker look up in the index of messages
// by conversation, so that neither reads every stored message.
struct SyncedMessageRow {
    std::int64_t inbox_id = 0;
    std::string message_id;
    std::string message_json;
    std::int64_t conversation_id = 0;
    // Whether it belongs to the conversation's visible history.
    bool displayed = false;
    std::optional<std::string> author_user_id;
    std::string created_at; // as the other tables keep times
};

SyncedMessageRow synced_message_row(domain::VisibleMessage const& message);

// Inserts the row unless a message with its inbox id or its message id is
// kept already; true when it was inserted.
StoreResult<bool> insert_synced_message(sqlite::Connection& connection, SyncedMessageRow const& row);

} // namespace storvane::database
