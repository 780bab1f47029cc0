/*
 * Flattens a message into its synced_messages row and inserts that row. Building the row touches
 * no database, so it can be done apart from the insert. The creation time is stored as one signed
 * nanosecond count, and the two time conversions are exact inverses for each count that is stored.
 */
#include "database/SyncedMessages.h"

#include "base/Try.h"
#include "database/ConversationQueries.h"
#include "domain/Payloads.h"

namespace storvane::database {

namespace {

constexpr std::int64_t nanos_per_second = 1'000'000'000;

std::optional<std::int64_t> nanoseconds_of(time::Timestamp instant) {
    // A nanosecond part of a full second or more would come back changed: 59 s with 1,500,000,000
    // ns would read as 60 s with 500,000,000 ns.
    if (instant.nanos >= nanos_per_second) return std::nullopt;
    std::int64_t total = 0;
    if (__builtin_mul_overflow(instant.seconds, nanos_per_second, &total) ||
        __builtin_add_overflow(total, std::int64_t{instant.nanos}, &total))
        return std::nullopt;
    return total;
}

} // namespace

time::Timestamp created_at_of(std::int64_t created_at_ns) {
    auto seconds = created_at_ns / nanos_per_second;
    auto nanos = created_at_ns % nanos_per_second;
    // Division truncates toward zero, so a time before 1970 can leave a negative remainder, which
    // the unsigned nanosecond field cannot hold. For -1 ns, 0 s and -1 ns become -1 s and
    // 999,999,999 ns.
    if (nanos < 0) {
        seconds -= 1;
        nanos += nanos_per_second;
    }
    return {seconds, static_cast<std::uint32_t>(nanos)};
}

SyncedMessageRow synced_message_row(domain::VisibleMessage const& message) {
    SyncedMessageRow row;
    row.inbox_id = message.inbox_id;
    row.message_id = message.id.to_string();
    domain::write_visible_message(row.message_json, message);
    row.conversation_id = message.conversation_id;
    row.displayed = is_displayed_message_kind(message.content);
    if (message.author_user_id) row.author_user_id = message.author_user_id->to_string();
    row.created_at_ns = nanoseconds_of(message.created_at);
    return row;
}

StoreResult<bool> insert_synced_message(sqlite::Connection& connection, SyncedMessageRow const& row) {
    auto const inserted =
        SV_TRY(connection.execute("INSERT OR IGNORE INTO synced_messages (inbox_id, message_id, "
                                  "message_json, conversation_id, displayed, "
                                  "author_user_id, created_at_ns) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)",
                                  row.inbox_id, row.message_id, row.message_json, row.conversation_id,
                                  std::int64_t{row.displayed}, row.author_user_id, row.created_at_ns));
    // An ignored insert is no error; it changes 0 rows and so gives false.
    return inserted > 0;
}

} // namespace storvane::database
