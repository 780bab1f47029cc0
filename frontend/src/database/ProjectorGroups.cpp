// The projector's arms for a store's groups and for the team invitations
// pending in its conversations.

#include "base/Try.h"
#include "database/JsonColumn.h"
#include "database/ProjectorArms.h"
#include "domain/InteractionList.h"
#include "domain/Payloads.h"

namespace storvane::database {

using enum ProjectionTopic;
namespace subject = domain::conversation_subject;

namespace {

// Two outcomes must be kept apart: an error means the read or the parse failed, while an empty
// optional means no such group. Callers decide whether the latter is a refusal.
StoreResult<std::optional<domain::StoreGroup>> find_group(ProjectionInput const& input,
                                                          std::int64_t group_id) {
    auto query = SV_TRY(input.connection.prepare(
        "SELECT group_json FROM store_group_projection WHERE group_id = ?1", group_id));
    return read_json_column(query, domain::parse_store_group_column);
}

// Rewrites the JSON only, so the group's store_id stays. The row count is dropped, so callers must
// first have found the group in the same transaction.
StoreStatus store_group(ProjectionInput const& input, domain::StoreGroup const& group) {
    SV_TRY(input.connection.execute("UPDATE store_group_projection SET group_json = ?1 WHERE group_id = ?2",
                                    domain::store_group_to_json(group), group.id));
    return {};
}

} // namespace

// A group that exists gets the new JSON and stays with its first store.
ArmResult project(ProjectionInput const& input, kind::StoreGroupCreated const& payload) {
    // The store comes from the conversation's subject, since only group data is read from the
    // payload. Any subject but a StoreConfig is refused before the write.
    auto config = SV_TRY(require_subject_kind<subject::StoreConfig>(input, conversation_not_projected,
                                                                    "group belongs to invalid conversation"));
    SV_TRY(input.connection.execute(
        "INSERT INTO store_group_projection (group_id, store_id, group_json) VALUES (?1, ?2, ?3) ON "
        "CONFLICT(group_id) DO UPDATE SET group_json = excluded.group_json",
        payload.group.id, config.store_id, domain::store_group_to_json(payload.group)));
    return ProjectionTopicSet{StoreGroups};
}

ArmResult project(ProjectionInput const& input, kind::StoreGroupRenamed const& payload) {
    auto group = SV_TRY(find_group(input, payload.group_id));
    if (!group) return refuse("group is not projected");
    // The name lives inside the JSON, so the group is read, changed and written back whole; its
    // members pass through untouched.
    group->definition.name = payload.name;
    SV_CHECK(store_group(input, *group));
    return ProjectionTopicSet{StoreGroups};
}

ArmResult project(ProjectionInput const& input, kind::StoreGroupDeleted const& payload) {
    // Deleting a group that has no row is no error and still reports the topic.
    SV_TRY(
        input.connection.execute("DELETE FROM store_group_projection WHERE group_id = ?1", payload.group_id));
    return ProjectionTopicSet{StoreGroups};
}

// Members of a group that is not projected are let go without a word.
ArmResult project(ProjectionInput const& input, kind::StoreGroupMembersChanged const& payload) {
    auto group = SV_TRY(find_group(input, payload.group_id));
    if (!group) return ProjectionTopicSet{};
    // The payload holds the full list, not a difference: members A and B with a payload of B and C
    // become B and C.
    group->members = payload.members;
    SV_CHECK(store_group(input, *group));
    return ProjectionTopicSet{StoreGroups};
}

// A newer invitation of the same invitee to the same store replaces the
// older one.
ArmResult project(ProjectionInput const& input, kind::StoreTeamInvitation const& payload) {
    auto invitee = SV_TRY(lookup_invitation_members(input.connection, input.message));
    auto changed = SV_TRY(
        update_interactions(input, [&](std::vector<domain::ConversationInteraction>& list) -> StoreStatus {
            // The message id is stored with the prompt because the answer names the invitation by
            // it. A refusal here returns before update_interactions writes the context, so the
            // stored list stays as it was.
            if (!domain::add_store_team_invitation_interaction(list, input.message.id, payload.store_id,
                                                               invitee))
                return refuse("conversation has too many active interactions");
            return {};
        }));
    // A missing conversation was already refused when its context was read; this tests that the
    // write reached exactly one row.
    if (changed != 1) return refuse(conversation_not_projected);
    return ProjectionTopicSet{Conversations};
}

// Accepted or declined, the answered invitation is no longer pending.
ArmResult project(ProjectionInput const& input, kind::StoreTeamInvitationResponded const& payload) {
    SV_TRY(update_interactions(input, [&](std::vector<domain::ConversationInteraction>& list) -> StoreStatus {
        // If message 40 holds the invitation, the first answer naming 40 removes it, and a second
        // one finds nothing and is refused.
        if (!domain::remove_store_team_invitation_interaction(list, payload.invitation_message_id))
            return refuse("invitation is not active");
        return {};
    }));
    return ProjectionTopicSet{Conversations};
}

} // namespace storvane::database
