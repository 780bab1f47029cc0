#include "database/ConversationQueries.h"

#include "database/ColumnValues.h"
#include "domain/Payloads.h"

#include <algorithm>
#include <unordered_map>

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

std::vector<domain::VisibleMessage> filter_conversation_messages(std::vector<domain::VisibleMessage> messages,
                                                                 std::int64_t conversation_id) {
    std::erase_if(messages, [&](auto const& message) { return !is_displayed_in(message, conversation_id); });
    return messages;
}

// The inbox position of the conversation's newest displayed message; 0 when
// it has none. Found in the index of messages by conversation.
StoreResult<std::int64_t> latest_conversation_message_position(sqlite::Connection& connection,
                                                               std::int64_t conversation_id) {
    auto query = SV_TRY(connection.prepare(
        "SELECT max(inbox_id) FROM synced_messages WHERE conversation_id = ?1 AND displayed = 1", conversation_id));
    if (!SV_TRY(query.step())) return 0;
    return SV_TRY(query.column_optional_int64(0)).value_or(0);
}

bool is_user_config(domain::ConversationSubject const& subject) {
    return std::holds_alternative<domain::conversation_subject::UserConfig>(subject);
}

// Tells the user's own messages from everybody else's: a member of the first
// configuration conversation in table order. Of several members the lowest
// id is taken, so that the counts do not depend on how the engine reads.
StoreResult<std::optional<uuid::Uuid>>
find_summary_viewer(sqlite::Connection& connection, std::vector<ConversationSummary> const& summaries) {
    auto own =
        std::ranges::find_if(summaries, [](auto const& summary) { return is_user_config(summary.subject); });
    if (own == summaries.end()) return std::nullopt;
    auto query = SV_TRY(connection.prepare("SELECT user_id FROM conversation_member_projection WHERE "
                                           "conversation_id = ?1 ORDER BY user_id LIMIT 1",
                                           own->conversation_id));
    if (!SV_TRY(query.step())) return std::nullopt;
    return SV_TRY(parse_user_id_column(SV_TRY(query.column_text_view(0))));
}

StoreResult<std::unordered_map<std::int64_t, std::int64_t>>
load_read_positions(sqlite::Connection& connection) {
    std::unordered_map<std::int64_t, std::int64_t> positions;
    auto query =
        SV_TRY(connection.prepare("SELECT conversation_id, last_read_inbox_id FROM conversation_read_state"));
    while (SV_TRY(query.step()))
        positions[SV_TRY(query.column_int64(0))] = SV_TRY(query.column_int64(1));
    return positions;
}

} // namespace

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

StoreResult<std::vector<ConversationSummary>> load_conversation_summaries(sqlite::Connection& connection) {
    std::vector<ConversationSummary> summaries;
    {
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
    }

    auto read_positions = SV_TRY(load_read_positions(connection));
    auto viewer = SV_TRY(find_summary_viewer(connection, summaries));
    std::optional<std::string> const viewer_text =
        viewer ? std::optional(viewer->to_string()) : std::nullopt;

    std::unordered_map<std::int64_t, ConversationSummary*> by_id;
    for (auto& summary : summaries)
        by_id.emplace(summary.conversation_id, &summary);
    // Every displayed message, from the index of messages by conversation
    // alone: the message texts are not read.
    auto query = SV_TRY(connection.prepare("SELECT conversation_id, inbox_id, author_user_id, created_at FROM "
                                           "synced_messages WHERE displayed = 1 ORDER BY conversation_id"));
    ConversationSummary* summary = nullptr;
    std::int64_t read_position = 0;
    while (SV_TRY(query.step())) {
        auto const conversation_id = SV_TRY(query.column_int64(0));
        if (!summary || summary->conversation_id != conversation_id) {
            auto entry = by_id.find(conversation_id);
            summary = entry == by_id.end() ? nullptr : entry->second;
            auto read = read_positions.find(conversation_id);
            read_position = read == read_positions.end() ? 0 : read->second;
        }
        if (!summary) continue;
        auto const created_at = SV_TRY(parse_time_column(SV_TRY(query.column_text_view(3))));
        if (!summary->last_message_at || *summary->last_message_at < created_at)
            summary->last_message_at = created_at;
        // Without a known viewer, messages without an author count as the
        // viewer's own.
        auto const author = SV_TRY(query.column_optional_text(2));
        if (SV_TRY(query.column_int64(1)) > read_position && author != viewer_text) ++summary->unread_count;
    }

    sort_conversation_summaries(summaries);
    return summaries;
}

StoreResult<std::vector<domain::VisibleMessage>> load_conversation_messages(sqlite::Connection& connection,
                                                                            std::int64_t conversation_id) {
    auto messages = SV_TRY(load_synced_messages(connection));
    return filter_conversation_messages(std::move(messages), conversation_id);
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
    std::ranges::sort(summaries, [](ConversationSummary const& a, ConversationSummary const& b) {
        if (a.last_message_at.has_value() != b.last_message_at.has_value())
            return a.last_message_at.has_value();
        if (a.last_message_at != b.last_message_at) return *a.last_message_at > *b.last_message_at;
        return a.conversation_id > b.conversation_id;
    });
}

} // namespace storvane::database
