#pragma once

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

#include "domain/ConversationInteraction.h"
#include "domain/ConversationSubject.h"
#include "domain/Membership.h"
#include "domain/PlainEnums.h"
#include "uuid/Uuid.h"

// What the viewer of a conversation may do there. The actions exist only in
// memory; the commands built from them carry their data.
namespace storvane::domain {

namespace conversation_action {

struct SendConversationText {
    friend bool operator==(SendConversationText const&, SendConversationText const&) = default;
};
struct ConfirmStoreCategories {
    uuid::Uuid catalog_message_id;
    friend bool operator==(ConfirmStoreCategories const&, ConfirmStoreCategories const&) = default;
};
struct SelectOperationsManager {
    uuid::Uuid candidates_message_id;
    std::vector<uuid::Uuid> candidate_user_ids;
    friend bool operator==(SelectOperationsManager const&, SelectOperationsManager const&) = default;
};
struct ProposeStoreServiceAgreement {
    friend bool operator==(ProposeStoreServiceAgreement const&,
                           ProposeStoreServiceAgreement const&) = default;
};
struct RespondToStoreServiceAgreement {
    uuid::Uuid proposal_message_id;
    friend bool operator==(RespondToStoreServiceAgreement const&,
                           RespondToStoreServiceAgreement const&) = default;
};
struct ActivateStore {
    friend bool operator==(ActivateStore const&, ActivateStore const&) = default;
};
struct IssueAdministratorCommands {
    friend bool operator==(IssueAdministratorCommands const&, IssueAdministratorCommands const&) = default;
};
struct ReviewProviderCertification {
    friend bool operator==(ReviewProviderCertification const&, ReviewProviderCertification const&) = default;
};
struct RespondToStoreTeamInvitation {
    uuid::Uuid invitation_message_id;
    std::int64_t store_id = 0;
    friend bool operator==(RespondToStoreTeamInvitation const&,
                           RespondToStoreTeamInvitation const&) = default;
};

} // namespace conversation_action

struct ConversationAction
    : std::variant<
          conversation_action::SendConversationText, conversation_action::ConfirmStoreCategories,
          conversation_action::SelectOperationsManager, conversation_action::ProposeStoreServiceAgreement,
          conversation_action::RespondToStoreServiceAgreement, conversation_action::ActivateStore,
          conversation_action::IssueAdministratorCommands, conversation_action::ReviewProviderCertification,
          conversation_action::RespondToStoreTeamInvitation> {
    using variant::variant;
    friend bool operator==(ConversationAction const&, ConversationAction const&) = default;
};

// The actions of a member of a conversation: none when the conversation is
// closed or the membership cannot write; otherwise the actions of the
// member's role in the conversation (at most two), then one for each open
// prompt addressed to the viewer, in the prompts' order.
std::vector<ConversationAction>
available_conversation_actions(ConversationSubject const& subject,
                               ConversationMembershipMetadata const& membership,
                               std::span<ConversationInteraction const> interactions, UserRole viewer_role,
                               uuid::Uuid const& viewer_user_id, bool closed);

bool conversation_actions_contains(std::span<ConversationAction const> actions,
                                   ConversationAction const& action);

} // namespace storvane::domain
