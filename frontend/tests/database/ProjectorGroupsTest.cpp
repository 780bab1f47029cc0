/*
 * Checks how store group and team invitation messages change the projected rows. An entry in the
 * table pairs optional seeding with one message and names the topics, table rows or refusal text
 * expected from it. Group cases look at the groups table, while invitation cases look at the
 * prompt list kept in a conversation's context. The builders at the top write JSON for both the
 * seeded and the expected side, so changing one of them shifts both together. GoogleTest runs the
 * single test body once per entry.
 */
#include "ProjectorCase.h"

using namespace storvane;
using namespace storvane::testing;
using enum database::ProjectionTopic;
namespace kind = domain::message_content;

namespace {

std::string const config_5 = store_subject("store_config", 5);

// The two shares add up to 10000. night_shift below is the JSON expected for this value, so the
// two have to change together.
domain::StoreGroup custom_group() {
    return {21, {domain::StoreGroupKind::custom, "Night shift"}, {{id(2), 6000}, {id(3), 4000}}};
}
// Both arguments go in unescaped: the name must need no JSON escaping, and members must already be
// comma-separated objects. An empty members string yields an empty array.
std::string group_json(std::string_view name, std::string_view members) {
    return R"({"id":21,"definition":{"kind":"custom","name":")" + std::string(name) + R"("},"members":[)" +
           std::string(members) + "]}";
}
// The user id is written as a JSON string but the share as a bare number, so share_json(2, 6000)
// ends in "share_bps":6000.
std::string share_json(int user, int bps) {
    return R"({"user_id":")" + id_text(user) + R"(","share_bps":)" + std::to_string(bps) + "}";
}
std::string const night_shift = group_json("Night shift", share_json(2, 6000) + "," + share_json(3, 4000));

// Adds no conversation itself, although the messages arrive in conversation 8: rename, delete and
// member changes are expected to find their row by group id 21. The lambda copies its arguments
// because it runs after this function has returned.
auto group_of_store(std::int64_t store_id, std::string json) {
    return [=](ProjectionStore& store) { store.add_group(21, store_id, json); };
}

// Conversation 8 configures store 5; user 1 is the current user, user 2 the
// other member.
auto store_conversation(std::vector<std::string> prompts = {}) {
    // Conversation 1 and its member stand for the current user; with nothing seeded, an invitation
    // is refused for lack of one. Conversation 8 holds both users so that the invitee can be the
    // member who is not the author: author 1 invites 2, author 2 invites 1.
    return [=](ProjectionStore& store) {
        store.add_conversation(1, subject_json("user_config"));
        store.add_member(1, 1);
        store.add_conversation(8, config_5, context_json(prompts));
        store.add_member(8, 1);
        store.add_member(8, 2);
    };
}

// Conversation 1 is listed with its context still empty, since an invitation changes the prompts
// of conversation 8 alone.
TableRows context_after(std::vector<std::string> prompts) {
    return {
        Table::conversations,
        {row(1, subject_json("user_config"), empty_context, 0), row(8, config_5, context_json(prompts), 0)}};
}

// The expected prompts carry this message's own id, 90, which is later the id an answer has to
// name.
domain::VisibleMessage invitation(std::optional<int> author, std::int64_t store_id = 5) {
    return message(8, kind::StoreTeamInvitation{store_id, store_definition()}, author);
}

// A group that is not projected is handled differently by kind: a rename is refused, a delete
// still reports StoreGroups, and a member change passes with neither topic nor refusal. Renaming
// keeps the members, and changing members keeps the name and stores the new list in payload order,
// 4 before 2, without sorting by user.
std::vector<ProjectorCase> group_cases() {
    return {
        {.name = "Group_created",
         .before = [](ProjectionStore& store) { store.add_conversation(8, config_5); },
         .message = message(8, kind::StoreGroupCreated{custom_group()}),
         .topics = {StoreGroups},
         .after = {{Table::groups, {row(21, 5, night_shift)}}}},
        {.name = "Group_created_again_stays_with_its_store",
         .before =
             [](ProjectionStore& store) {
                 // The conversation belongs to store 5 but the group already sits under store 4.
                 // The new definition replaces the old name and empty member list, while the store
                 // column keeps 4.
                 store.add_conversation(8, config_5);
                 store.add_group(21, 4, group_json("Old", ""));
             },
         .message = message(8, kind::StoreGroupCreated{custom_group()}),
         .topics = {StoreGroups},
         .after = {{Table::groups, {row(21, 4, night_shift)}}}},
        {.name = "Group_created_in_the_build_conversation",
         .before = [](ProjectionStore& store) { store.add_conversation(8, store_subject("build_store", 5)); },
         .message = message(8, kind::StoreGroupCreated{custom_group()}),
         .refusal = "group belongs to invalid conversation"},
        {.name = "Group_created_in_a_conversation_not_projected",
         .message = message(8, kind::StoreGroupCreated{custom_group()}),
         .refusal = "conversation is not projected"},

        {.name = "Group_renamed_changes_only_the_name",
         .before = group_of_store(5, night_shift),
         .message = message(8, kind::StoreGroupRenamed{21, "Day shift"}),
         .topics = {StoreGroups},
         .after = {{Table::groups,
                    {row(21, 5, group_json("Day shift", share_json(2, 6000) + "," + share_json(3, 4000)))}}}},
        {.name = "Group_renamed_not_projected",
         .message = message(8, kind::StoreGroupRenamed{21, "Day shift"}),
         .refusal = "group is not projected"},
        {.name = "Group_deleted",
         .before = group_of_store(5, night_shift),
         .message = message(8, kind::StoreGroupDeleted{21}),
         .topics = {StoreGroups},
         .after = {{Table::groups, {}}}},
        {.name = "Group_deleted_not_projected",
         .message = message(8, kind::StoreGroupDeleted{21}),
         .topics = {StoreGroups}},
        {.name = "Group_members_changed_in_payload_order",
         .before = group_of_store(5, night_shift),
         .message = message(8, kind::StoreGroupMembersChanged{21, {{id(4), 100}, {id(2), 9900}}}),
         .topics = {StoreGroups},
         .after = {{Table::groups,
                    {row(21, 5,
                         group_json("Night shift", share_json(4, 100) + "," + share_json(2, 9900)))}}}},
        {.name = "Group_members_changed_not_projected",
         .message = message(8, kind::StoreGroupMembersChanged{21, {{id(4), 100}}})},

        {.name = "Invitation_by_the_current_user_invites_the_other_member",
         .before = store_conversation(),
         .message = invitation(1),
         .topics = {Conversations},
         .after = {context_after({invitation_json(90, 5, 2)})}},
        {.name = "Invitation_by_another_invites_the_current_user",
         .before = store_conversation(),
         .message = invitation(2),
         .topics = {Conversations},
         .after = {context_after({invitation_json(90, 5, 1)})}},
        {.name = "Invitation_again_replaces_the_earlier_one_at_the_end",
         .before = store_conversation({invitation_json(70, 5, 2), invitation_json(71, 6, 2)}),
         .message = invitation(1),
         .topics = {Conversations},
         .after = {context_after({invitation_json(71, 6, 2), invitation_json(90, 5, 2)})}},
        {.name = "Invitation_with_a_full_list",
         .before = store_conversation(full_of_invitations()),
         .message = invitation(1),
         .refusal = "conversation has too many active interactions"},
        {.name = "Invitation_before_the_current_user",
         .message = invitation(2),
         .refusal = "current user is not projected"},
        {.name = "Invitation_in_a_conversation_not_projected",
         .before =
             [](ProjectionStore& store) {
                 // The current user is in place and conversation 8 is not, so the refusal comes
                 // from the conversation lookup. With neither present, the current user's refusal
                 // is the one reported.
                 store.add_conversation(1, subject_json("user_config"));
                 store.add_member(1, 1);
             },
         .message = invitation(2),
         .refusal = "conversation is not projected"},

        {.name = "Invitation_accepted",
         .before = store_conversation({invitation_json(70, 5, 2), invitation_json(71, 6, 2)}),
         .message = message(8, kind::StoreTeamInvitationResponded{id(70), true}),
         .topics = {Conversations},
         .after = {context_after({invitation_json(71, 6, 2)})}},
        {.name = "Invitation_declined",
         .before = store_conversation({invitation_json(70, 5, 2), invitation_json(71, 6, 2)}),
         .message = message(8, kind::StoreTeamInvitationResponded{id(71), false}),
         .topics = {Conversations},
         .after = {context_after({invitation_json(70, 5, 2)})}},
        {.name = "Invitation_answered_twice",
         .before = store_conversation({invitation_json(71, 6, 2)}),
         .message = message(8, kind::StoreTeamInvitationResponded{id(70), true}),
         .refusal = "invitation is not active"},
        {.name = "Invitation_answered_in_a_conversation_not_projected",
         .message = message(8, kind::StoreTeamInvitationResponded{id(70), true}),
         .refusal = "conversation is not projected"},
    };
}

using ProjectorGroups = ProjectorTable;

// The alias gives this table its own suite name. Under a name shared with another file, GoogleTest
// would run these cases through the bodies registered there as well.
TEST_P(ProjectorGroups, GivesTheRowsAndTopicsOrTheRefusal) {
    apply_and_check();
}

// The suffixes returned by case_name must be unique within this instantiation and hold only
// letters, digits and underscores, or GoogleTest aborts at registration.
INSTANTIATE_TEST_SUITE_P(Kinds, ProjectorGroups, ::testing::ValuesIn(group_cases()), case_name);

} // namespace
