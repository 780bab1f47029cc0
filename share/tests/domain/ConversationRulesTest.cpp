// The rules of a conversation's list of open prompts, and the actions its
// viewer is offered.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "domain/ConversationActions.h"
#include "domain/InteractionList.h"

namespace storvane::domain::testing {
namespace {

using List = std::vector<ConversationInteraction>;
namespace prompt = conversation_interaction;
namespace act = conversation_action;

// Byte 0 is 0x10 here and 0x20 in user(), so message(1) and user(1) are unequal and a mix-up of
// the two kinds of id cannot match by accident. The number is cut to eight bits, so only 0 to 255
// give distinct ids.
uuid::Uuid message(int n) {
    uuid::Uuid out;
    out.bytes[15] = static_cast<std::uint8_t>(n);
    out.bytes[0] = 0x10;
    return out;
}
uuid::Uuid user(int n) {
    uuid::Uuid out;
    out.bytes[15] = static_cast<std::uint8_t>(n);
    out.bytes[0] = 0x20;
    return out;
}

// The arguments go message, store, invitee: invitation(9, 8, 3) is message(9) inviting user(3) to
// store 8.
ConversationInteraction invitation(int msg, std::int64_t store, int invitee) {
    return prompt::StoreTeamInvitation{message(msg), store, user(invitee)};
}

// n invitations, each for its own store.
List invitations(int n) {
    // Message number and store number are both k while the invitee stays user(1), so the first
    // entry equals invitation(0, 0, 1). The rows that add (99, 0, 1) rely on this: store 0 with
    // user(1) matches that entry and no other.
    List out;
    for (int k = 0; k < n; ++k)
        out.push_back(invitation(k, k, 1));
    return out;
}

// Works on its own copy, so the caller's list is untouched. The list must not be empty, as erasing
// begin() of an empty vector is undefined.
List without_first(List list) {
    list.erase(list.begin());
    return list;
}

// The entries of b go behind those of a, which is where the rows expect a new prompt to land;
// since the lists are compared in order, swapping the arguments would change the case.
List concat(List a, List const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// ---- the four rules of the list ---------------------------------------------------

struct RuleCase {
    std::string name;
    List before;
    // The rule with its arguments already bound. It changes the list it is handed and returns the
    // rule's answer.
    std::function<bool(List&)> rule;
    // False does not imply an untouched list: two rows expect a refusal together with an `after`
    // that is shorter than `before`.
    bool result;
    List after;
};

std::function<bool(List&)> replace_with(ConversationInteraction entry) {
    // The entry is captured by copy because the parameter is gone by the time the row runs.
    return [entry](List& list) { return replace_active_interaction(list, entry); };
}
std::function<bool(List&)> add_invitation(int msg, std::int64_t store, int invitee) {
    // Only the plain numbers are captured; the ids are built from them at each call, and equal
    // numbers give equal ids.
    return [=](List& list) {
        return add_store_team_invitation_interaction(list, message(msg), store, user(invitee));
    };
}
std::function<bool(List&)> remove_invitation(int msg) {
    // The message number alone selects what goes, so one call can remove several entries: with
    // invitations of messages 1, 1 and 3 in the list, removing 1 leaves only that of message 3.
    return [=](List& list) { return remove_store_team_invitation_interaction(list, message(msg)); };
}
std::function<bool(List&)> retain() {
    // This rule's effect is read from the list alone. The constant true merely gives it the shape
    // of the others, so `result` checks nothing in the retain row.
    return [](List& list) {
        retain_store_team_invitations(list);
        return true;
    };
}

// The rows turn on a limit of 32 entries, tested after the old entries are taken out. Replacing
// drops whatever is not an invitation and then appends: 31 invitations and a prompt shrink to 31
// and end at 32, while 32 invitations leave no room. Adding first removes the invitation for the
// same store and invitee: a full list with a match goes 32, 31, 32, but one of 33 only gets down
// to 32 and is refused, with the removal kept.
std::vector<RuleCase> rule_cases() {
    // Carries message(90), the very id that Remove_unknown_message asks for. The row expects false
    // and an unchanged list, so removal has to look at the kind of entry as well as the message
    // id.
    ConversationInteraction const confirm = prompt::StoreCategoryConfirmation{message(90)};
    ConversationInteraction const selected = prompt::SelectedOperationsManager{user(5)};
    // Holds no id. Behind 32 invitations it shows that a refused replacement still drops the old
    // prompt: the 33 entries end as the 32 invitations, without the activation and without the new
    // prompt.
    ConversationInteraction const activation = prompt::StoreActivation{};
    ConversationInteraction const selection =
        prompt::OperationsManagerSelection{message(91), {user(1), user(2)}};
    return {
        {"Replace_into_empty", {}, replace_with(confirm), true, {confirm}},
        {"Replace_drops_other_prompt_keeps_invitations",
         {invitation(1, 1, 1), activation, invitation(2, 2, 2)},
         replace_with(confirm),
         true,
         {invitation(1, 1, 1), invitation(2, 2, 2), confirm}},
        {"Replace_31_invitations_and_a_prompt", concat(invitations(31), {selected}), replace_with(selection),
         true, concat(invitations(31), {selection})},
        {"Replace_32_invitations_refused", invitations(32), replace_with(confirm), false, invitations(32)},
        {"Replace_refused_after_dropping", concat(invitations(32), {activation}), replace_with(confirm),
         false, invitations(32)},
        {"Retain_keeps_invitations_in_order",
         {selection, invitation(1, 1, 1), confirm, invitation(2, 2, 2)},
         retain(),
         true,
         {invitation(1, 1, 1), invitation(2, 2, 2)}},
        {"Add_to_empty", {}, add_invitation(1, 7, 3), true, {invitation(1, 7, 3)}},
        {"Add_renewed_moves_to_the_end",
         {invitation(1, 7, 3), activation, invitation(2, 7, 4)},
         add_invitation(9, 7, 3),
         true,
         {activation, invitation(2, 7, 4), invitation(9, 7, 3)}},
        {"Add_other_store_or_invitee_stays",
         {invitation(1, 7, 3), invitation(2, 8, 4)},
         add_invitation(9, 8, 3),
         true,
         {invitation(1, 7, 3), invitation(2, 8, 4), invitation(9, 8, 3)}},
        {"Add_full_without_match_refused", invitations(32), add_invitation(99, 99, 1), false,
         invitations(32)},
        {"Add_full_with_match_replaces", invitations(32), add_invitation(99, 0, 1), true,
         concat(without_first(invitations(32)), {invitation(99, 0, 1)})},
        // A stored list may hold more than the rules let it grow to.
        {"Add_overfull_refused_removal_stands", invitations(33), add_invitation(99, 0, 1), false,
         without_first(invitations(33))},
        {"Remove_unknown_message",
         {invitation(1, 1, 1), confirm},
         remove_invitation(90),
         false,
         {invitation(1, 1, 1), confirm}},
        {"Remove_every_invitation_of_the_message",
         {invitation(1, 1, 1), confirm, invitation(1, 2, 2), invitation(3, 3, 3)},
         remove_invitation(1),
         true,
         {confirm, invitation(3, 3, 3)}},
    };
}

TEST(InteractionList, RulesChangeTheListInPlace) {
    for_each_row(rule_cases(), [](RuleCase const& c) {
        // The row is const and the rules write to their argument, so each runs on a copy.
        List list = c.before;
        // This has to come before the comparison of the list, since the call in it is what changes
        // the list.
        EXPECT_EQ(c.rule(list), c.result);
        // Checked after refusals as well, which is how the rows pin what a refused rule leaves
        // behind.
        EXPECT_EQ(list, c.after);
    });
}

// ---- the actions of a conversation's viewer ---------------------------------------

struct ActionCase {
    std::string name;
    ConversationSubject subject;
    ConversationMemberRole role;
    std::vector<ConversationScope> scope;
    // The order matters: where several prompts yield actions, the rows expect those actions in the
    // order of this list.
    List prompts;
    UserRole viewer_role;
    bool closed;
    // Compared as a whole vector, so order, duplicates and carried data count; empty means that
    // the viewer is offered nothing.
    std::vector<ConversationAction> expected;
};

// The viewer is user(1) throughout.
std::vector<ActionCase> action_cases() {
    using enum ConversationMemberRole;
    using enum ConversationScope;
    using namespace conversation_subject;
    // The rows with a single scope show that writing is what counts: {read} yields no action even
    // for an owner with an open prompt, while {write} alone still allows sending text.
    std::vector<ConversationScope> const rw{read, write};
    ConversationInteraction const confirm = prompt::StoreCategoryConfirmation{message(90)};
    // The candidates are users 2 and 3, not the viewer. The owner's action is expected to repeat
    // both in the same order, along with message(91).
    ConversationInteraction const selection =
        prompt::OperationsManagerSelection{message(91), {user(2), user(3)}};
    // The prompt names a user besides the message, but the expected action carries message(92)
    // alone.
    ConversationInteraction const agreement = prompt::StoreServiceAgreement{message(92), user(2)};
    // Used for two roles in the same kind of conversation: the supervisor is offered the
    // activation, the owner only the sending of text.
    ConversationInteraction const activation = prompt::StoreActivation{};
    return {
        {"Closed", BuildStore{1}, owner, rw, {confirm}, UserRole::merchant, true, {}},
        {"Read_only_scope", BuildStore{1}, owner, {read}, {confirm}, UserRole::merchant, false, {}},
        {"Empty_scope", BuildStore{1}, owner, {}, {}, UserRole::merchant, false, {}},
        {"Write_scope_alone",
         ProviderContact{},
         contact,
         {write},
         {},
         UserRole::provider,
         false,
         {act::SendConversationText{}}},
        {"Owner_confirms_categories",
         BuildStore{1},
         owner,
         rw,
         {confirm},
         UserRole::merchant,
         false,
         {act::SendConversationText{}, act::ConfirmStoreCategories{message(90)}}},
        {"Owner_selects_manager",
         StoreConfig{1},
         owner,
         rw,
         {selection},
         UserRole::merchant,
         false,
         {act::SendConversationText{}, act::SelectOperationsManager{message(91), {user(2), user(3)}}}},
        {"Owner_answers_agreement",
         StoreConfig{1},
         owner,
         rw,
         {agreement},
         UserRole::merchant,
         false,
         {act::SendConversationText{}, act::RespondToStoreServiceAgreement{message(92)}}},
        {"Non_owner_not_prompted",
         StoreConfig{1},
         team_member,
         rw,
         {confirm},
         UserRole::provider,
         false,
         {act::SendConversationText{}}},
        {"Administrator_account",
         UserConfig{},
         owner,
         rw,
         {},
         UserRole::admin,
         false,
         {act::IssueAdministratorCommands{}}},
        {"Merchant_account", UserConfig{}, owner, rw, {}, UserRole::merchant, false, {}},
        {"Administrator_notifications", UserNotifications{}, owner, rw, {}, UserRole::admin, false, {}},
        {"Event_broadcast", EventBroadcast{}, owner, rw, {}, UserRole::merchant, false, {}},
        {"Reviewer_of_certification",
         ProviderCertification{3},
         certification_reviewer,
         rw,
         {},
         UserRole::admin,
         false,
         {act::SendConversationText{}, act::ReviewProviderCertification{}}},
        {"Applicant_of_certification",
         ProviderCertification{3},
         certification_applicant,
         rw,
         {},
         UserRole::provider,
         false,
         {act::SendConversationText{}}},
        {"Reviewer_elsewhere",
         StoreConfig{3},
         certification_reviewer,
         rw,
         {},
         UserRole::admin,
         false,
         {act::SendConversationText{}}},
        {"Sub_order",
         SubOrder{9},
         supplier,
         rw,
         {},
         UserRole::supplier,
         false,
         {act::SendConversationText{}}},
        {"Selected_manager_proposes",
         StoreConfig{1},
         prospective_supervisor,
         rw,
         {prompt::SelectedOperationsManager{user(1)}},
         UserRole::provider,
         false,
         {act::SendConversationText{}, act::ProposeStoreServiceAgreement{}}},
        {"Selected_manager_other_role",
         StoreConfig{1},
         supervisor,
         rw,
         {prompt::SelectedOperationsManager{user(1)}},
         UserRole::provider,
         false,
         {act::SendConversationText{}}},
        {"Other_manager_selected",
         StoreConfig{1},
         prospective_supervisor,
         rw,
         {prompt::SelectedOperationsManager{user(2)}},
         UserRole::provider,
         false,
         {act::SendConversationText{}}},
        {"Supervisor_activates",
         StoreConfig{1},
         supervisor,
         rw,
         {activation},
         UserRole::provider,
         false,
         {act::SendConversationText{}, act::ActivateStore{}}},
        {"Owner_does_not_activate",
         StoreConfig{1},
         owner,
         rw,
         {activation},
         UserRole::merchant,
         false,
         {act::SendConversationText{}}},
        {"Invitations_in_user_level_conversation",
         UserNotifications{},
         contact,
         rw,
         {invitation(7, 70, 1), invitation(8, 80, 2), invitation(9, 90, 1)},
         UserRole::provider,
         false,
         {act::RespondToStoreTeamInvitation{message(7), 70},
          act::RespondToStoreTeamInvitation{message(9), 90}}},
        {"Invitation_after_base_and_prompt",
         StoreDefault{1},
         owner,
         rw,
         {invitation(7, 70, 1), confirm},
         UserRole::merchant,
         false,
         {act::SendConversationText{}, act::RespondToStoreTeamInvitation{message(7), 70},
          act::ConfirmStoreCategories{message(90)}}},
    };
}

// The rows build up in layers. A closed conversation gives nothing; otherwise subject, role and
// account decide the base action, and the prompts add theirs behind it. Invitations go by the
// invitee: of those to users 1, 2 and 1, the viewer gets the first and third, for stores 70 and
// 90, even where no text can be sent.
TEST(ConversationActions, FollowTheViewersPlace) {
    for_each_row(action_cases(), [](ActionCase const& c) {
        // The history policy is the same in every row, so the table says nothing about its
        // influence on the actions.
        ConversationMembershipMetadata const membership{c.role, c.scope, HistoryPolicy::full_conversation};
        // The viewer passed here must stay user(1), because the invitation and selected-manager
        // rows name that id when they expect a match and user(2) when they do not.
        EXPECT_EQ(available_conversation_actions(c.subject, membership, c.prompts, c.viewer_role, user(1),
                                                 c.closed),
                  c.expected);
    });
}

TEST(ActionsContain, ComparesKindAndData) {
    // Two of the three entries carry data, so the lookups below can miss by kind or by a single
    // differing value.
    std::vector<ConversationAction> const actions{
        act::SendConversationText{}, act::SelectOperationsManager{message(1), {user(1), user(2)}},
        act::RespondToStoreTeamInvitation{message(2), 5}};
    EXPECT_TRUE(conversation_actions_contains(actions, act::SendConversationText{}));
    EXPECT_TRUE(
        conversation_actions_contains(actions, act::SelectOperationsManager{message(1), {user(1), user(2)}}));
    // The same two candidates in the other order do not match: the list inside an action is
    // compared as a sequence, not as a set.
    EXPECT_FALSE(
        conversation_actions_contains(actions, act::SelectOperationsManager{message(1), {user(2), user(1)}}));
    // The message matches and only the store differs, 6 against 5, which is enough for a miss.
    EXPECT_FALSE(conversation_actions_contains(actions, act::RespondToStoreTeamInvitation{message(2), 6}));
    EXPECT_FALSE(conversation_actions_contains(actions, act::ActivateStore{}));
    // An empty list of actions contains nothing, not even the plain sending of text.
    EXPECT_FALSE(conversation_actions_contains({}, act::SendConversationText{}));
}

} // namespace
} // namespace storvane::domain::testing
