/*
 * Makes the chat's signals and works out from loaded data what a render shows. The membership
 * found for the viewer feeds the title here and, in the chat's render, the list of actions that is
 * boiled down to prompts. Apart from the hook that makes the signals, these functions read only
 * their arguments, so they can run again at every render.
 */
#include "conversations/ChatState.h"

#include <algorithm>

#include "ui/Hooks.h"
#include "workspace/SharedRows.h"

namespace storvane::conversations {

namespace action = domain::conversation_action;

ChatState use_chat_state() {
    // The values are matched to the fields of ChatState by position alone. Several neighbours have
    // the same type, so two swapped lines would still compile: the first `true` is
    // loading_messages, "20" the share and "0" the fee.
    return {
        ui::use_signal(std::vector<domain::VisibleMessage>()),
        ui::use_signal(std::vector<database::ConversationMember>()),
        ui::use_signal(std::optional<uuid::Uuid>()),
        ui::use_signal(true),
        ui::use_signal(false),
        ui::use_signal(std::string()),
        ui::use_signal([] { return workspace::RetryMessageId(); }),
        ui::use_signal(false),
        ui::use_signal(std::optional<PendingInvitation>()),
        ui::use_signal(false),
        ui::use_signal(std::vector<domain::ProductCategory>()),
        ui::use_signal(std::vector<std::int64_t>()),
        ui::use_signal(false),
        ui::use_signal(false),
        ui::use_signal(std::string("20")),
        ui::use_signal(std::string("0")),
        ui::use_signal(std::string()),
        ui::use_signal([] { return workspace::RetryMessageId(); }),
        ui::use_signal(0),
    };
}

bool ChatPrompts::any() const {
    // A prompt added to the struct has to be added here too, or a chat offering nothing else would
    // show no footer.
    return can_send || catalog_message_id || manager_selection || can_propose || proposal_message_id ||
           can_activate || !invitations.empty();
}

ChatPrompts chat_prompts(std::span<domain::ConversationAction const> actions) {
    ChatPrompts prompts;
    prompts.can_send = domain::conversation_actions_contains(actions, action::SendConversationText{});
    prompts.can_propose =
        domain::conversation_actions_contains(actions, action::ProposeStoreServiceAgreement{});
    prompts.can_activate = domain::conversation_actions_contains(actions, action::ActivateStore{});
    // With two catalog confirmations and two invitations in `actions`, the first catalog id is
    // kept, while both invitations are listed in the order of the actions.
    for (auto const& offered : actions) {
        if (auto const* confirm = std::get_if<action::ConfirmStoreCategories>(&offered)) {
            if (!prompts.catalog_message_id) prompts.catalog_message_id = confirm->catalog_message_id;
        } else if (auto const* selection = std::get_if<action::SelectOperationsManager>(&offered)) {
            if (!prompts.manager_selection) prompts.manager_selection = *selection;
        } else if (auto const* answer = std::get_if<action::RespondToStoreServiceAgreement>(&offered)) {
            if (!prompts.proposal_message_id) prompts.proposal_message_id = answer->proposal_message_id;
        } else if (auto const* invitation = std::get_if<action::RespondToStoreTeamInvitation>(&offered)) {
            prompts.invitations.push_back({invitation->invitation_message_id, invitation->store_id});
        }
    }
    return prompts;
}

std::optional<domain::ConversationMembershipMetadata>
viewer_membership(std::span<database::ConversationMember const> members,
                  std::optional<uuid::Uuid> const& current_user_id) {
    // Until an id has been loaded nobody counts as the viewer, even when members are known.
    if (!current_user_id) return std::nullopt;
    auto found = std::ranges::find(members, *current_user_id, &database::ConversationMember::user_id);
    if (found == members.end()) return std::nullopt;
    return found->metadata;
}

std::string chat_title(database::ConversationSummary const& conversation,
                       std::optional<domain::ConversationMembershipMetadata> const& viewer,
                       std::span<database::ConversationContact const> contacts) {
    namespace subject = domain::conversation_subject;
    using Role = domain::ConversationMemberRole;
    // Subject and role must both fit: for store 7, a prospective supervisor in a BuildStore
    // conversation reads "Operations manager invitation for store #7". Other pairings, and a
    // viewer not yet known, fall through to the display title.
    if (viewer) {
        if (auto const* build = std::get_if<subject::BuildStore>(&conversation.subject);
            build && viewer->role == Role::prospective_supervisor)
            return "Operations manager invitation for store #" + std::to_string(build->store_id);
        if (auto const* config = std::get_if<subject::StoreConfig>(&conversation.subject);
            config && viewer->role == Role::supervisor)
            return "Store #" + std::to_string(config->store_id) + " · Operations manager";
    }
    return workspace::conversation_display_title(conversation, contacts);
}

} // namespace storvane::conversations
