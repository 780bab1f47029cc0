/*
 * Works out what a viewer may do in a conversation, from the arguments alone and without any
 * stored state. available_conversation_actions first turns away closed conversations and
 * memberships that cannot write, then adds what the subject and role allow, and last asks
 * action_for about each open prompt. A caller can pass the resulting list to
 * conversation_actions_contains to test for one action.
 */
#include "domain/ConversationActions.h"

#include <algorithm>
#include <optional>

namespace storvane::domain {

namespace {

using Role = ConversationMemberRole;

// Merges the lambdas into one callable, from which std::visit picks by prompt kind. With no
// catch-all among them, a new kind of prompt does not compile until it is handled.
template <class... F> struct Overloaded : F... {
    using F::operator()...;
};

// The conversations of one user's own account, notifications, bills and
// products, and the broadcasts: no one writes text there.
bool is_user_level(ConversationSubject const& subject) {
    using namespace conversation_subject;
    return std::visit(
        []<class Kind>(Kind const&) {
            // ProviderContact is left out on purpose of the test, so text is allowed there. A new
            // subject kind also counts as open to text unless it is added here.
            return std::is_same_v<Kind, UserConfig> || std::is_same_v<Kind, UserNotifications> ||
                   std::is_same_v<Kind, UserBills> || std::is_same_v<Kind, SupplierProducts> ||
                   std::is_same_v<Kind, NotificationBroadcast> || std::is_same_v<Kind, EventBroadcast>;
        },
        static_cast<ConversationSubject::variant const&>(subject));
}

// The action that one open prompt offers this viewer, if any.
std::optional<ConversationAction> action_for(ConversationInteraction const& prompt, Role role,
                                             uuid::Uuid const& viewer_user_id) {
    using namespace conversation_interaction;
    namespace action = conversation_action;
    using Offer = std::optional<ConversationAction>;
    return std::visit(
        Overloaded{
            [&](StoreCategoryConfirmation const& p) -> Offer {
                if (role == Role::owner) return action::ConfirmStoreCategories{p.catalog_message_id};
                return std::nullopt;
            },
            [&](OperationsManagerSelection const& p) -> Offer {
                if (role == Role::owner)
                    return action::SelectOperationsManager{p.candidates_message_id, p.candidate_user_ids};
                return std::nullopt;
            },
            [&](SelectedOperationsManager const& p) -> Offer {
                // Both tests must hold: the chosen user gets no offer under another role, and
                // neither does another prospective supervisor.
                if (p.provider_user_id == viewer_user_id && role == Role::prospective_supervisor)
                    return action::ProposeStoreServiceAgreement{};
                return std::nullopt;
            },
            [&](StoreServiceAgreement const& p) -> Offer {
                if (role == Role::owner) return action::RespondToStoreServiceAgreement{p.proposal_message_id};
                return std::nullopt;
            },
            [&](StoreActivation const&) -> Offer {
                if (role == Role::supervisor) return action::ActivateStore{};
                return std::nullopt;
            },
            // An invitation is answered by its invitee, whatever their role here.
            [&](StoreTeamInvitation const& p) -> Offer {
                if (p.invitee_user_id == viewer_user_id)
                    return action::RespondToStoreTeamInvitation{p.invitation_message_id, p.store_id};
                return std::nullopt;
            },
        },
        static_cast<ConversationInteraction::variant const&>(prompt));
}

} // namespace

std::vector<ConversationAction>
available_conversation_actions(ConversationSubject const& subject,
                               ConversationMembershipMetadata const& membership,
                               std::span<ConversationInteraction const> interactions, UserRole viewer_role,
                               uuid::Uuid const& viewer_user_id, bool closed) {
    // A membership with an empty scope ends here too, and gets no prompt actions either.
    if (closed || std::ranges::find(membership.scope, ConversationScope::write) == membership.scope.end())
        return {};

    std::vector<ConversationAction> actions;
    Role const role = membership.role;
    // An administrator who owns a UserConfig conversation gets commands in place of text. Anyone
    // else there gets neither, because the branch below excludes user-level subjects.
    if (viewer_role == UserRole::admin && std::holds_alternative<conversation_subject::UserConfig>(subject) &&
        role == Role::owner) {
        actions.push_back(conversation_action::IssueAdministratorCommands{});
    } else if (!is_user_level(subject)) {
        // A certification reviewer in a ProviderCertification conversation gets two actions, text
        // first and the review second.
        actions.push_back(conversation_action::SendConversationText{});
        if (std::holds_alternative<conversation_subject::ProviderCertification>(subject) &&
            role == Role::certification_reviewer)
            actions.push_back(conversation_action::ReviewProviderCertification{});
    }

    // Runs after either branch or none, so a prompt can add an action even in a user-level
    // conversation. Prompts meant for someone else add nothing.
    for (auto const& prompt : interactions)
        if (auto action = action_for(prompt, role, viewer_user_id)) actions.push_back(std::move(*action));
    return actions;
}

bool conversation_actions_contains(std::span<ConversationAction const> actions,
                                   ConversationAction const& action) {
    // Matches kind and data: ConfirmStoreCategories for one catalogue message is not found by
    // asking with another message's id.
    return std::ranges::find(actions, action) != actions.end();
}

} // namespace storvane::domain
