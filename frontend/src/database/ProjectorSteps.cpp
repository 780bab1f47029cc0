#include "database/ProjectorSteps.h"

#include "base/Try.h"
#include "database/ColumnValues.h"
#include "database/JsonColumn.h"
#include "domain/Payloads.h"

namespace storvane::database {

StoreResult<std::optional<domain::ConversationSubject>>
find_conversation_subject(sqlite::Connection& connection, std::int64_t conversation_id) {
    auto query = SV_TRY(connection.prepare(
        "SELECT subject_json FROM conversation_projection WHERE conversation_id = ?1", conversation_id));
    return read_json_column(query, domain::parse_conversation_subject_column);
}

StoreResult<std::optional<domain::ConversationSubject>> conversation_subject(ProjectionInput const& input) {
    auto& subjects = input.memo.subjects;
    if (auto known = subjects.find(input.conversation_id()); known != subjects.end()) return known->second;
    auto subject = SV_TRY(find_conversation_subject(input.connection, input.conversation_id()));
    subjects.emplace(input.conversation_id(), subject);
    return subject;
}

StoreResult<std::optional<domain::ConversationContext>>
find_conversation_context(sqlite::Connection& connection, std::int64_t conversation_id) {
    auto query = SV_TRY(connection.prepare(
        "SELECT context_json FROM conversation_projection WHERE conversation_id = ?1", conversation_id));
    return read_json_column(query, domain::parse_conversation_context_column);
}

StoreResult<std::int64_t> store_conversation_context(sqlite::Connection& connection,
                                                     std::int64_t conversation_id,
                                                     domain::ConversationContext const& context) {
    return connection.execute(
        "UPDATE conversation_projection SET context_json = ?1 WHERE conversation_id = ?2",
        domain::conversation_context_to_json(context), conversation_id);
}

namespace {

// The first user id of a query, if it gave a row.
StoreResult<std::optional<uuid::Uuid>> first_user_id(sqlite::Statement& query) {
    if (!SV_TRY(query.step())) return std::nullopt;
    return SV_TRY(parse_user_id_column(SV_TRY(query.column_text_view(0))));
}

} // namespace

StoreResult<uuid::Uuid> lookup_invitation_members(sqlite::Connection& connection,
                                                  domain::VisibleMessage const& message) {
    // The current user is the member of the user's own configuration
    // conversation. Should several rows qualify, the lowest conversation and
    // then the lowest id decide, so that every page picks the same person.
    auto user_config = domain::conversation_subject_to_json(domain::conversation_subject::UserConfig{});
    auto current_query = SV_TRY(connection.prepare(
        "SELECT member.user_id FROM conversation_member_projection member JOIN conversation_projection "
        "conversation "
        "ON conversation.conversation_id = member.conversation_id WHERE conversation.subject_json = ?1 "
        "ORDER BY member.conversation_id, member.user_id LIMIT 1",
        user_config));
    auto current_user = SV_TRY(first_user_id(current_query));
    if (!current_user) return refuse("current user is not projected");

    if (message.author_user_id != current_user) return *current_user;

    // Written by the current user: it concerns another member. With several
    // others, the lowest id is taken, the same one on every run.
    auto other_query =
        SV_TRY(connection.prepare("SELECT user_id FROM conversation_member_projection WHERE "
                                  "conversation_id = ?1 AND user_id != ?2 ORDER BY user_id LIMIT 1",
                                  message.conversation_id, current_user->to_string()));
    auto other = SV_TRY(first_user_id(other_query));
    if (!other) return refuse("invitation recipient is not projected");
    return *other;
}

} // namespace storvane::database
