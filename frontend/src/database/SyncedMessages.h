#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "database/StoreError.h"
#include "domain/VisibleMessage.h"
#include "sqlite/Connection.h"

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
    // The creation time in nanoseconds since 1970, an integer that the
    // engine compares cheaply; none for a time that 64 bits of nanoseconds
    // do not hold (before 1678 or after 2262) or that falls in a leap
    // second, which readers take from the message itself.
    std::optional<std::int64_t> created_at_ns;
};

// The creation time that `created_at_ns` holds.
time::Timestamp created_at_of(std::int64_t created_at_ns);

SyncedMessageRow synced_message_row(domain::VisibleMessage const& message);

// Inserts the row unless a message with its inbox id or its message id is
// kept already; true when it was inserted.
StoreResult<bool> insert_synced_message(sqlite::Connection& connection, SyncedMessageRow const& row);

} // namespace storvane::database
