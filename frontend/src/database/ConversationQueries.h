#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "database/ProjectionEvents.h"
#include "database/StoreError.h"
#include "domain/ConversationInteraction.h"
#include "domain/ConversationSubject.h"
#include "domain/VisibleMessage.h"
#include "sqlite/Connection.h"
#include "time/Timestamp.h"
#include "uuid/Uuid.h"

// The read side over conversations and stored messages, and the read marker.
// Each function runs its statements on the given connection outside any
// transaction (each sees what was committed when it ran); the workspaces call
// them through Database::run.
namespace storvane::database {

// One entry of the conversation list.
struct ConversationSummary {
    std::int64_t conversation_id = 0;
    domain::ConversationSubject subject;
    domain::ConversationContext context;
    bool is_closed = false;
    // Displayed messages after the read position that others wrote.
    std::uint64_t unread_count = 0;
    // The latest creation time of the conversation's displayed messages.
    std::optional<time::Timestamp> last_message_at;

    friend bool operator==(ConversationSummary const&, ConversationSummary const&) = default;
};

// Whether a message of this kind belongs to a conversation's visible
// history. Only these kinds are listed, counted as unread, move the time of
// last activity or become a read position.
bool is_displayed_message_kind(domain::MessageContent const& content);

// Every stored message in inbox order.
StoreResult<std::vector<domain::VisibleMessage>> load_synced_messages(sqlite::Connection& connection);

// The projected conversations in table order, without their activity.
StoreResult<std::vector<ConversationSummary>> load_conversation_rows(sqlite::Connection& connection);

// The user as their messages name them, found through the configuration
// conversation among `rows` and its members; none without one.
StoreResult<std::optional<uuid::Uuid>> find_conversation_viewer(sqlite::Connection& connection,
                                                                std::span<ConversationSummary const> rows);

// Gives `rows` their latest time and unread count (others' than `viewer`)
// and puts them in the order of sort_conversation_summaries.
StoreStatus add_conversation_activity(sqlite::Connection& connection, std::vector<ConversationSummary>& rows,
                                      std::optional<uuid::Uuid> const& viewer);

// Every projected conversation, in the order of sort_conversation_summaries.
StoreResult<std::vector<ConversationSummary>> load_conversation_summaries(sqlite::Connection& connection);

// A conversation's last_message_at as its summary has it: none when it has
// no displayed message.
StoreResult<std::optional<time::Timestamp>> load_last_message_at(sqlite::Connection& connection,
                                                                 std::int64_t conversation_id);

// The displayed messages of one conversation in inbox order, whether or not
// the conversation itself is projected.
StoreResult<std::vector<domain::VisibleMessage>> load_conversation_messages(sqlite::Connection& connection,
                                                                            std::int64_t conversation_id);

// The rows that load_conversation_messages looks at for a conversation:
// how many, and the highest inbox id among them (0 when there is none).
// Stored messages do not change, so while the count stays the same, so does
// that read's result.
struct ConversationRowCount {
    std::int64_t rows = 0;
    std::int64_t latest_inbox_id = 0;

    friend bool operator==(ConversationRowCount const&, ConversationRowCount const&) = default;
};
StoreResult<ConversationRowCount> count_conversation_rows(sqlite::Connection& connection,
                                                          std::int64_t conversation_id);

// Records that the user has seen the conversation up to its newest displayed
// message (the stored position never goes down), then announces
// Conversations, also when the position stayed. Nothing is announced when
// the write fails. Call it outside a transaction: the announcement must come
// after the write is committed.
StoreStatus mark_conversation_read(sqlite::Connection& connection, ProjectionEvents const& events,
                                   std::int64_t conversation_id);

// The user's own configuration conversation, the target of the commands
// that concern the account as a whole.
StoreResult<std::optional<std::int64_t>> load_user_config_conversation_id(sqlite::Connection& connection);

// Display order: conversations with displayed messages first, latest first,
// then the others; ties by conversation id, highest first.
void sort_conversation_summaries(std::vector<ConversationSummary>& summaries);

} // namespace storvane::database
