// The projector's arms for conversations and their members, and for the
// kinds that only show in a conversation or change nothing here.

#include "base/Try.h"
#include "database/ProjectorArms.h"
#include "domain/Payloads.h"

namespace storvane::database {

using enum ProjectionTopic;

namespace {

// A member that exists keeps its fetched profile.
StoreStatus upsert_member(ProjectionInput const& input, uuid::Uuid const& user_id,
                          domain::ConversationMembershipMetadata const& metadata) {
    // Conversation and user together form the conflict key, so adding the same member twice leaves
    // one row with the later metadata. The update names metadata_json alone, which is what spares
    // the row's other columns; replacing the whole row would lose them.
    SV_TRY(input.connection.execute(
        "INSERT INTO conversation_member_projection (conversation_id, user_id, metadata_json) VALUES (?1, "
        "?2, ?3) "
        "ON CONFLICT(conversation_id, user_id) DO UPDATE SET metadata_json = excluded.metadata_json",
        input.conversation_id(), user_id.to_string(), domain::membership_metadata_to_json(metadata)));
    return {};
}

// Gives the topic without writing a table or checking that the conversation is projected.
ArmResult shows_in_conversation() {
    return ProjectionTopicSet{Conversations};
}

// An empty set is a success: the message counts as applied, but no topic is reported for it.
ArmResult changes_nothing() {
    return ProjectionTopicSet{};
}

} // namespace

// A conversation that exists gets the new subject and keeps its prompts and
// its closed flag.
ArmResult project(ProjectionInput const& input, kind::ConversationCreated const& payload) {
    // The empty context and the 0 for is_closed count only for a new row. If a closed conversation
    // is created again, its subject changes but is_closed stays 1.
    SV_TRY(input.connection.execute(
        "INSERT INTO conversation_projection (conversation_id, subject_json, context_json, is_closed) VALUES "
        "(?1, "
        "?2, ?3, 0) ON CONFLICT(conversation_id) DO UPDATE SET subject_json = excluded.subject_json",
        input.conversation_id(), domain::conversation_subject_to_json(payload.subject),
        domain::conversation_context_to_json(domain::ConversationContext{})));
    // An earlier message of the page may have looked this conversation up and left an old subject,
    // or none, in the memo. Assigning overwrites that entry; emplace would keep it, and later arms
    // that require a subject would refuse wrongly.
    input.memo.subjects.insert_or_assign(input.conversation_id(), payload.subject);
    return ProjectionTopicSet{Conversations};
}

ArmResult project(ProjectionInput const& input, kind::ConversationMemberAdded const& payload) {
    SV_CHECK(upsert_member(input, payload.user_id, payload.metadata));
    return ProjectionTopicSet{ConversationMembers};
}

ArmResult project(ProjectionInput const& input, kind::ConversationMemberRemoved const& payload) {
    // The row count is not tested, so removing someone who is not a member deletes nothing and
    // still succeeds with both topics.
    SV_TRY(input.connection.execute(
        "DELETE FROM conversation_member_projection WHERE conversation_id = ?1 AND user_id = ?2",
        input.conversation_id(), payload.user_id.to_string()));
    return ProjectionTopicSet{Conversations, ConversationMembers};
}

ArmResult project(ProjectionInput const& input, kind::ConversationGroupAdded const& payload) {
    // The member is worked out from the message's author, not taken from the payload. If the
    // current user A wrote it and B and C are the other members, the lower id, B, is chosen; if B
    // wrote it, A is. With no such person projected, the arm is refused before it writes.
    auto member = SV_TRY(lookup_invitation_members(input.connection, input.message));
    SV_CHECK(upsert_member(input, member, payload.metadata));
    return ProjectionTopicSet{Conversations, ConversationMembers};
}

ArmResult project(ProjectionInput const& input, kind::ConversationClosed const&) {
    auto changed = SV_TRY(input.connection.execute(
        "UPDATE conversation_projection SET is_closed = 1 WHERE conversation_id = ?1",
        input.conversation_id()));
    // SQLite counts a matched row even if its value stays the same, so closing twice gives 1 both
    // times. A count of 0 means there is no row for the conversation.
    if (changed != 1) return refuse(conversation_not_projected);
    return ProjectionTopicSet{Conversations};
}

// The synchronisation pass fetches the categories itself and never stores
// this message; one that gets here is a fault of the caller.
ArmResult project(ProjectionInput const&, kind::ProductCategoriesChanged const&) {
    // Returning an error keeps the message from passing as applied, which an empty topic set would
    // allow.
    return refuse("category invalidation events must not enter the message projector");
}

ArmResult project(ProjectionInput const&, kind::ProviderCertificationCreated const&) {
    return shows_in_conversation();
}
ArmResult project(ProjectionInput const&, kind::ProviderCertificationReviewStarted const&) {
    return shows_in_conversation();
}
ArmResult project(ProjectionInput const&, kind::ProviderCertificationApproved const&) {
    return shows_in_conversation();
}
ArmResult project(ProjectionInput const&, kind::ProviderCertificationRejected const&) {
    return shows_in_conversation();
}
ArmResult project(ProjectionInput const&, kind::StoreTeamInvitationIssued const&) {
    return shows_in_conversation();
}
// The text itself is not copied into a projection table; only the topic is reported.
ArmResult project(ProjectionInput const&, kind::ConversationTextSent const&) {
    return shows_in_conversation();
}

ArmResult project(ProjectionInput const&, kind::StoreCreationCompleted const&) {
    return changes_nothing();
}
ArmResult project(ProjectionInput const&, kind::ProviderCertificationApplicationSubmitted const&) {
    return changes_nothing();
}
ArmResult project(ProjectionInput const&, kind::ProviderCertificationReviewClaimed const&) {
    return changes_nothing();
}
ArmResult project(ProjectionInput const&, kind::ProviderContactConversationReady const&) {
    return changes_nothing();
}
// Unlike ProductCategoriesChanged, this kind and the update below are accepted and simply have no
// effect on the projection.
ArmResult project(ProjectionInput const&, kind::ProductCategoryCreated const&) {
    return changes_nothing();
}
ArmResult project(ProjectionInput const&, kind::ProductCategoryUpdated const&) {
    return changes_nothing();
}

} // namespace storvane::database
