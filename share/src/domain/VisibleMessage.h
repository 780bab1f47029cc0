#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "domain/MessageContent.h"
#include "json/Describe.h"
#include "time/Timestamp.h"
#include "uuid/Uuid.h"

// Synchronised messages: one message of the user's inbox, and one page of
// them as the service sends it.
namespace storvane::domain {

struct VisibleMessage {
    std::int64_t inbox_id = 0;
    uuid::Uuid id;
    std::int64_t conversation_id = 0;
    std::optional<uuid::Uuid> author_user_id;
    MessageContent content;
    time::Timestamp created_at;

    friend bool operator==(VisibleMessage const&, VisibleMessage const&) = default;
};
STORVANE_JSON_RECORD(VisibleMessage, inbox_id, id, conversation_id, author_user_id, content, created_at)

// One page of the inbox; the next page starts after `next_inbox_id`.
struct MessageSyncResponse {
    std::vector<VisibleMessage> items;
    std::int64_t next_inbox_id = 0;
    bool has_more = false;
    time::Timestamp server_time;

    friend bool operator==(MessageSyncResponse const&, MessageSyncResponse const&) = default;
};
STORVANE_JSON_RECORD(MessageSyncResponse, items, next_inbox_id, has_more, server_time)

} // namespace storvane::domain
