#include "database/ConversationQueries.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/Try.h"
#include "database/ColumnValues.h"
#include "database/SyncedMessages.h"
#include "domain/Payloads.h"

namespace storvane::database {

namespace kind = domain::message_content;

namespace {

template <class... Kinds> struct KindSet {
    static bool contains(domain::MessageContent const& content) {
        return (std::holds_alternative<Kinds>(content) || ...);
    }
};

using DisplayedKinds =
    KindSet<kind::StoreCreated, kind::StoreCategoryCatalogPresented, kind::StoreCategoriesConfirmed,
            kind::OperationsManagerCandidatesPresented, kind::OperationsManagerSelected,
            kind::StoreServiceAgreementProposed, kind::StoreServiceAgreementResponded,
            kind::StoreConfigurationStarted, kind::StoreActivated, kind::OrderUploaded,
            kind::ProviderCertificationCreated, kind::ProviderCertificationReviewStarted,
            kind::ProviderCertificationApproved, kind::ProviderCertificationRejected,
            kind::StoreTeamInvitation, kind::StoreTeamInvitationIssued, kind::ConversationTextSent,
            kind::StoreTeamInvitationResponded, kind::SubOrderCreated, kind::SubOrderStatusChanged>;

bool is_displayed_in(domain::VisibleMessage const& message, std::int64_t conversation_id) {
    return message.conversation_id == conversation_id && is_displayed_message_kind(message.content);
}

// The rows a read of one conversation looks at, in the index of messages by
// conversation: its displayed messages; those of its messages whose text did
// not read when the columns were filled (displayed unknown), so that they
// fail this conversation's reads and no other's; and the rows whose
// conversation nobody has looked for yet (written by a build that kept no
// columns), which may be this conversation's.
constexpr std::string_view conversation_rows_condition =
    "(conversation_id = ?1 AND (displayed = 1 OR displayed IS NULL)) OR "
    "(conversation_id IS NULL AND displayed IS NULL)";

// The inbox position of the conversation's newest displayed message; 0 when
// it has none. Found in the index of messages by conversation.
StoreResult<std::int64_t> latest_conversation_message_position(sqlite::Connection& connection,
                                                               std::int64_t conversation_id) {
    auto query = SV_TRY(connection.prepare(
        "SELECT max(inbox_id) FROM synced_messages WHERE conversation_id = ?1 AND displayed = 1",
        conversation_id));
    if (!SV_TRY(query.step())) return 0;
    return SV_TRY(query.column_optional_int64(0)).value_or(0);
}

// What the list shows of a conversation's displayed messages.
struct ConversationActivity {
    std::int64_t conversation_id = 0;
    time::Timestamp latest;
    // Written by others than the viewer after the read position, if any.
    std::uint64_t unread = 0;
};

// The viewer as the messages keep their authors; without a known viewer,
// messages without an author count as the viewer's own.
std::optional<std::string> author_text(std::optional<uuid::Uuid> const& viewer) {
    return viewer ? std::optional(viewer->to_string()) : std::nullopt;
}

// The latest creation time among a conversation's displayed messages, read
// from the messages themselves.
StoreResult<time::Timestamp> latest_message_time(sqlite::Connection& connection,
                                                 std::int64_t conversation_id) {
    auto query = SV_TRY(connection.prepare(
        "SELECT message_json FROM synced_messages WHERE conversation_id = ?1 AND displayed = 1",
        conversation_id));
    std::optional<time::Timestamp> latest;
    while (SV_TRY(query.step())) {
        auto message = SV_TRY(domain::parse_visible_message_column(SV_TRY(query.column_text_view(0))));
        latest = std::max(latest.value_or(message.created_at), message.created_at);
    }
    return latest.value_or(time::Timestamp{});
}

// The latest creation time of a row of conversation_activity whose columns
// 1 and 2 are latest_created_at_ns and untimed_count.
StoreResult<time::Timestamp> latest_activity(sqlite::Connection& connection, sqlite::Statement const& row,
                                             std::int64_t conversation_id) {
    if (SV_TRY(row.column_int64(2)) != 0) return latest_message_time(connection, conversation_id);
    return created_at_of(SV_TRY(row.column_int64(1)));
}

// Every conversation with displayed messages, from the activity kept per
// conversation and, beside it, per conversation and author (see
// LocalSchema.cpp): no message is read, unless a creation time is not kept
// beside the message (see SyncedMessages.h). A conversation's unread
// messages are the others' after its read position, summed over its
// authors but the viewer. Both tables are read in the order of their keys
// and met side by side, so that the list costs two walks of rows kept per
// conversation: neither a search per conversation nor the viewer's
// messages.
StoreResult<std::vector<ConversationActivity>>
load_conversation_activity(sqlite::Connection& connection, std::optional<uuid::Uuid> const& viewer) {
    std::vector<std::pair<std::int64_t, std::int64_t>> unread;
    {
        // Messages without an author are kept under the empty text.
        auto query = SV_TRY(connection.prepare(
            "SELECT conversation_id, sum(after_read_count) FROM conversation_unread_by_author WHERE "
            "author_user_id <> coalesce(?1, '') GROUP BY conversation_id ORDER BY conversation_id",
            author_text(viewer)));
        while (SV_TRY(query.step()))
            unread.emplace_back(SV_TRY(query.column_int64(0)), SV_TRY(query.column_int64(1)));
    }
    auto query = SV_TRY(connection.prepare("SELECT conversation_id, latest_created_at_ns, untimed_count FROM "
                                           "conversation_activity ORDER BY conversation_id"));
    std::vector<ConversationActivity> activities;
    auto next_unread = unread.begin();
    while (SV_TRY(query.step())) {
        ConversationActivity activity;
        activity.conversation_id = SV_TRY(query.column_int64(0));
        activity.latest = SV_TRY(latest_activity(connection, query, activity.conversation_id));
        while (next_unread != unread.end() && next_unread->first < activity.conversation_id)
            ++next_unread;
        if (next_unread != unread.end() && next_unread->first == activity.conversation_id)
            activity.unread = static_cast<std::uint64_t>(next_unread->second);
        activities.push_back(activity);
    }
    return activities;
}

bool is_user_config(domain::ConversationSubject const& subject) {
    return std::holds_alternative<domain::conversation_subject::UserConfig>(subject);
}

} // namespace

// Tells the user's own messages from everybody else's: a member of the first
// configuration conversation in table order. Of several members the lowest
// id is taken, so that the counts do not depend on how the engine reads.
StoreResult<std::optional<uuid::Uuid>>
find_conversation_viewer(sqlite::Connection& connection, std::span<ConversationSummary const> summaries) {
    auto own =
        std::ranges::find_if(summaries, [](auto const& summary) { return is_user_config(summary.subject); });
    if (own == summaries.end()) return std::nullopt;
    auto query = SV_TRY(connection.prepare("SELECT user_id FROM conversation_member_projection WHERE "
                                           "conversation_id = ?1 ORDER BY user_id LIMIT 1",
                                           own->conversation_id));
    if (!SV_TRY(query.step())) return std::nullopt;
    return SV_TRY(parse_user_id_column(SV_TRY(query.column_text_view(0))));
}

bool is_displayed_message_kind(domain::MessageContent const& content) {
    return DisplayedKinds::contains(content);
}

StoreResult<std::vector<domain::VisibleMessage>> load_synced_messages(sqlite::Connection& connection) {
    std::vector<domain::VisibleMessage> messages;
    auto query = SV_TRY(connection.prepare("SELECT message_json FROM synced_messages ORDER BY inbox_id"));
    while (SV_TRY(query.step()))
        messages.push_back(SV_TRY(domain::parse_visible_message_column(SV_TRY(query.column_text_view(0)))));
    return messages;
}

StoreResult<std::vector<ConversationSummary>> load_conversation_rows(sqlite::Connection& connection) {
    std::vector<ConversationSummary> summaries;
    auto query = SV_TRY(connection.prepare(
        "SELECT conversation_id, subject_json, context_json, is_closed FROM conversation_projection"));
    while (SV_TRY(query.step())) {
        ConversationSummary summary;
        summary.conversation_id = SV_TRY(query.column_int64(0));
        summary.subject =
            SV_TRY(domain::parse_conversation_subject_column(SV_TRY(query.column_text_view(1))));
        summary.context =
            SV_TRY(domain::parse_conversation_context_column(SV_TRY(query.column_text_view(2))));
        summary.is_closed = SV_TRY(query.column_int64(3)) != 0;
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

StoreStatus add_conversation_activity(sqlite::Connection& connection, std::vector<ConversationSummary>& rows,
                                      std::optional<uuid::Uuid> const& viewer) {
    std::unordered_map<std::int64_t, ConversationSummary*> by_id;
    for (auto& summary : rows)
        by_id.emplace(summary.conversation_id, &summary);
    for (auto const& activity : SV_TRY(load_conversation_activity(connection, viewer))) {
        auto entry = by_id.find(activity.conversation_id);
        if (entry == by_id.end()) continue;
        auto& summary = *entry->second;
        summary.last_message_at = activity.latest;
        summary.unread_count = activity.unread;
    }
    sort_conversation_summaries(rows);
    return {};
}

StoreResult<std::vector<ConversationSummary>> load_conversation_summaries(sqlite::Connection& connection) {
    auto summaries = SV_TRY(load_conversation_rows(connection));
    auto viewer = SV_TRY(find_conversation_viewer(connection, summaries));
    SV_CHECK(add_conversation_activity(connection, summaries, viewer));
    return summaries;
}

StoreResult<std::optional<time::Timestamp>> load_last_message_at(sqlite::Connection& connection,
                                                                 std::int64_t conversation_id) {
    auto query = SV_TRY(connection.prepare("SELECT conversation_id, latest_created_at_ns, untimed_count FROM "
                                           "conversation_activity WHERE conversation_id = ?1",
                                           conversation_id));
    if (!SV_TRY(query.step())) return std::nullopt;
    return SV_TRY(latest_activity(connection, query, conversation_id));
}

StoreResult<std::vector<domain::VisibleMessage>> load_conversation_messages(sqlite::Connection& connection,
                                                                            std::int64_t conversation_id) {
    static std::string const sql = "SELECT message_json FROM synced_messages WHERE " +
                                   std::string(conversation_rows_condition) + " ORDER BY inbox_id";
    auto query = SV_TRY(connection.prepare(sql, conversation_id));
    std::vector<domain::VisibleMessage> messages;
    while (SV_TRY(query.step())) {
        auto message = SV_TRY(domain::parse_visible_message_column(SV_TRY(query.column_text_view(0))));
        if (is_displayed_in(message, conversation_id)) messages.push_back(std::move(message));
    }
    return messages;
}

StoreResult<ConversationRowCount> count_conversation_rows(sqlite::Connection& connection,
                                                          std::int64_t conversation_id) {
    static std::string const sql = "SELECT count(*), max(inbox_id) FROM synced_messages WHERE " +
                                   std::string(conversation_rows_condition);
    auto query = SV_TRY(connection.prepare(sql, conversation_id));
    ConversationRowCount count;
    if (!SV_TRY(query.step())) return count;
    count.rows = SV_TRY(query.column_int64(0));
    count.latest_inbox_id = SV_TRY(query.column_optional_int64(1)).value_or(0);
    return count;
}

StoreStatus mark_conversation_read(sqlite::Connection& connection, ProjectionEvents const& events,
                                   std::int64_t conversation_id) {
    auto position = SV_TRY(latest_conversation_message_position(connection, conversation_id));
    SV_TRY(connection.execute(
        "INSERT INTO conversation_read_state (conversation_id, last_read_inbox_id) VALUES (?1, ?2) ON "
        "CONFLICT(conversation_id) DO UPDATE SET last_read_inbox_id = max(last_read_inbox_id, "
        "excluded.last_read_inbox_id)",
        conversation_id, position));
    publish_projection_change(events, {ProjectionTopic::Conversations});
    return {};
}

StoreResult<std::optional<std::int64_t>> load_user_config_conversation_id(sqlite::Connection& connection) {
    auto query =
        SV_TRY(connection.prepare("SELECT conversation_id, subject_json FROM conversation_projection"));
    while (SV_TRY(query.step())) {
        auto subject = SV_TRY(domain::parse_conversation_subject_column(SV_TRY(query.column_text_view(1))));
        if (is_user_config(subject)) return SV_TRY(query.column_int64(0));
    }
    return std::nullopt;
}

void sort_conversation_summaries(std::vector<ConversationSummary>& summaries) {
    // A summary is large: the order is found on pointers, and each summary
    // moved once.
    std::vector<ConversationSummary*> order;
    order.reserve(summaries.size());
    for (auto& summary : summaries)
        order.push_back(&summary);
    std::ranges::sort(order, [](ConversationSummary const* a, ConversationSummary const* b) {
        if (a->last_message_at.has_value() != b->last_message_at.has_value())
            return a->last_message_at.has_value();
        if (a->last_message_at != b->last_message_at) return *a->last_message_at > *b->last_message_at;
        return a->conversation_id > b->conversation_id;
    });
    std::vector<ConversationSummary> sorted;
    sorted.reserve(summaries.size());
    for (auto* summary : order)
        sorted.push_back(std::move(*summary));
    summaries = std::move(sorted);
}

} // namespace storvane::database
