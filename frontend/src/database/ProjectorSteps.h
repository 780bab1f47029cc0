#pragma once

// The steps that the projector's arms share. Internal to the projector.

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "base/Try.h"
#include "database/ProjectionTopic.h"
#include "database/Projector.h"
#include "database/StoreError.h"
#include "domain/ConversationInteraction.h"
#include "domain/ConversationSubject.h"
#include "domain/VisibleMessage.h"
#include "sqlite/Connection.h"

namespace storvane::database {

// One call of the projector: the connection with the page's transaction open
// on it, the message being applied, and what the page's earlier messages
// looked up.
struct ProjectionInput {
    sqlite::Connection& connection;
    domain::VisibleMessage const& message;
    ProjectionMemo& memo;

    std::int64_t conversation_id() const { return message.conversation_id; }
};

// What an arm gives: the topics it changed, or why the message is refused.
// Topics reach the page's set only when the whole arm succeeded.
using ArmResult = StoreResult<ProjectionTopicSet>;

inline constexpr char const* conversation_not_projected = "conversation is not projected";

StoreResult<std::optional<domain::ConversationSubject>>
find_conversation_subject(sqlite::Connection& connection, std::int64_t conversation_id);

// The subject of the message's conversation, read once a page.
StoreResult<std::optional<domain::ConversationSubject>> conversation_subject(ProjectionInput const& input);

StoreResult<std::optional<domain::ConversationContext>>
find_conversation_context(sqlite::Connection& connection, std::int64_t conversation_id);

// The number of rows changed: 0 when the conversation is not projected.
StoreResult<std::int64_t> store_conversation_context(sqlite::Connection& connection,
                                                     std::int64_t conversation_id,
                                                     domain::ConversationContext const& context);

// The subject of the message's conversation, which must be one of `Kinds`:
// `missing` when the conversation is not projected, `wrong` for any other
// subject.
template <class... Kinds>
StoreResult<domain::ConversationSubject> require_subject(ProjectionInput const& input, char const* missing,
                                                         char const* wrong) {
    auto subject = SV_TRY(conversation_subject(input));
    if (!subject) return refuse(missing);
    if (!(std::holds_alternative<Kinds>(*subject) || ...)) return refuse(wrong);
    return std::move(*subject);
}

// The same for one kind, giving its value (with the store or sub-order id).
template <class Kind>
StoreResult<Kind> require_subject_kind(ProjectionInput const& input, char const* missing, char const* wrong) {
    auto subject = SV_TRY(require_subject<Kind>(input, missing, wrong));
    return std::get<Kind>(subject);
}

// Changes the pending prompts of the message's conversation: reads its
// context ("conversation is not projected" without a row), lets `change`
// edit the list (it may refuse), and writes the context back. Gives the
// number of rows the write changed, for the arms that test it.
template <class Change>
StoreResult<std::int64_t> update_interactions(ProjectionInput const& input, Change change) {
    auto context = SV_TRY(find_conversation_context(input.connection, input.conversation_id()));
    if (!context) return refuse(conversation_not_projected);
    SV_CHECK(change(context->active_interactions));
    return store_conversation_context(input.connection, input.conversation_id(), *context);
}

// The member of the message's conversation whom an invitation or a group
// addition concerns: the other side when the current user wrote the message,
// else the current user.
StoreResult<uuid::Uuid> lookup_invitation_members(sqlite::Connection& connection,
                                                  domain::VisibleMessage const& message);

} // namespace storvane::database
