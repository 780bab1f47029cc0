#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "database/ConversationQueries.h"
#include "database/MemberQueries.h"
#include "domain/ConversationActions.h"
#include "domain/Membership.h"
#include "domain/Product.h"
#include "domain/VisibleMessage.h"
#include "ui/Signal.h"
#include "uuid/Uuid.h"
#include "workspace/RetryMessageId.h"

// The state of one conversation chat, and what its render derives from it.
namespace storvane::conversations {

// A store-team invitation as the viewer may answer it.
struct PendingInvitation {
    uuid::Uuid invitation_message_id;
    std::int64_t store_id = 0;
    friend bool operator==(PendingInvitation const&, PendingInvitation const&) = default;
};

// Every signal of the chat, made when it mounts and dropped with it.
struct ChatState {
    ui::Signal<std::vector<domain::VisibleMessage>> messages;      // oldest first
    ui::Signal<std::vector<database::ConversationMember>> members; // by user id
    ui::Signal<std::optional<uuid::Uuid>> current_user_id;
    ui::Signal<bool> loading_messages; // until the first load has ended
    ui::Signal<bool> members_open;
    ui::Signal<std::string> message_text;
    ui::Signal<workspace::RetryMessageId>
        next_message_id; // of the text messages; kept for a retry of the same text
    ui::Signal<bool> sending_message;
    ui::Signal<std::optional<PendingInvitation>> pending_invitation; // its dialog is shown while set
    ui::Signal<bool> catalog_open;
    ui::Signal<std::vector<domain::ProductCategory>> product_categories; // the whole cache, by id
    ui::Signal<std::vector<std::int64_t>> selected_category_ids;         // in ticking order, each once
    ui::Signal<bool> manager_selection_open;
    ui::Signal<bool> agreement_form_open;
    ui::Signal<std::string> agreement_share_percent;
    ui::Signal<std::string> agreement_monthly_fee;
    ui::Signal<std::string> agreement_terms;
    ui::Signal<workspace::RetryMessageId>
        invitation_response_id; // of the invitation answers; kept for a retry of the same answer
    ui::Signal<int>
        invitation_answers_sending; // answers on their way: Escape leaves the dialog open meanwhile
};

// A hook: the chat's signals with their first values (share "20", fee "0",
// two kept message ids, everything else empty or false except
// loading_messages).
ChatState use_chat_state();

// What the viewer's actions offer, each taken from the first action of its
// kind, except the invitations, of which every one counts.
struct ChatPrompts {
    bool can_send = false;
    std::optional<uuid::Uuid> catalog_message_id; // the viewer may confirm categories
    std::optional<domain::conversation_action::SelectOperationsManager> manager_selection;
    bool can_propose = false;
    std::optional<uuid::Uuid> proposal_message_id; // the viewer may answer an agreement
    bool can_activate = false;
    std::vector<PendingInvitation> invitations;

    // Whether the chat shows a footer at all.
    bool any() const;
};
ChatPrompts chat_prompts(std::span<domain::ConversationAction const> actions);

// The viewer's membership: the metadata of the member whose id is
// `current_user_id`; none without an id or without such a member.
std::optional<domain::ConversationMembershipMetadata>
viewer_membership(std::span<database::ConversationMember const> members,
                  std::optional<uuid::Uuid> const& current_user_id);

// The header's title: the two manager views of a store's set-up
// conversations, else the conversation's display title.
std::string chat_title(database::ConversationSummary const& conversation,
                       std::optional<domain::ConversationMembershipMetadata> const& viewer,
                       std::span<database::ConversationContact const> contacts);

} // namespace storvane::conversations
