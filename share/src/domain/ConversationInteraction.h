#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "domain/Kinds.h"
#include "json/Describe.h"
#include "uuid/Uuid.h"

// The prompts that can be pending in a conversation, and the context that
// keeps the open ones.
namespace storvane::domain {

namespace conversation_interaction {

// The owner is to confirm the store's categories from this catalogue message.
struct StoreCategoryConfirmation {
    uuid::Uuid catalog_message_id;
    friend bool operator==(StoreCategoryConfirmation const&, StoreCategoryConfirmation const&) = default;
};
STORVANE_JSON_RECORD(StoreCategoryConfirmation, catalog_message_id)

// The owner is to choose an operations manager among these users.
struct OperationsManagerSelection {
    uuid::Uuid candidates_message_id;
    std::vector<uuid::Uuid> candidate_user_ids;
    friend bool operator==(OperationsManagerSelection const&, OperationsManagerSelection const&) = default;
};
STORVANE_JSON_RECORD(OperationsManagerSelection, candidates_message_id, candidate_user_ids)

// The chosen manager is to propose a service agreement.
struct SelectedOperationsManager {
    uuid::Uuid provider_user_id;
    friend bool operator==(SelectedOperationsManager const&, SelectedOperationsManager const&) = default;
};
STORVANE_JSON_RECORD(SelectedOperationsManager, provider_user_id)

// The owner is to accept or decline the proposal of this message.
struct StoreServiceAgreement {
    uuid::Uuid proposal_message_id;
    uuid::Uuid manager_user_id;
    friend bool operator==(StoreServiceAgreement const&, StoreServiceAgreement const&) = default;
};
STORVANE_JSON_RECORD(StoreServiceAgreement, proposal_message_id, manager_user_id)

// The supervisor is to activate the store.
STORVANE_UNIT_KIND(StoreActivation)

// The invitee is to answer the invitation of this message to this store.
struct StoreTeamInvitation {
    uuid::Uuid invitation_message_id;
    std::int64_t store_id = 0;
    uuid::Uuid invitee_user_id;
    friend bool operator==(StoreTeamInvitation const&, StoreTeamInvitation const&) = default;
};
STORVANE_JSON_RECORD(StoreTeamInvitation, invitation_message_id, store_id, invitee_user_id)

} // namespace conversation_interaction

struct ConversationInteraction
    : std::variant<conversation_interaction::StoreCategoryConfirmation,
                   conversation_interaction::OperationsManagerSelection,
                   conversation_interaction::SelectedOperationsManager,
                   conversation_interaction::StoreServiceAgreement, conversation_interaction::StoreActivation,
                   conversation_interaction::StoreTeamInvitation> {
    using variant::variant;
    friend bool operator==(ConversationInteraction const&, ConversationInteraction const&) = default;
};
STORVANE_JSON_TAGGED(ConversationInteraction, internal)

// A conversation's open prompts, oldest first. Changed only by the rules of
// InteractionList.h, which keep it to at most one prompt that is not a team
// invitation and at most MAX_ACTIVE_INTERACTIONS entries.
struct ConversationContext {
    std::vector<ConversationInteraction> active_interactions;

    friend bool operator==(ConversationContext const&, ConversationContext const&) = default;
};
STORVANE_JSON_RECORD(ConversationContext, active_interactions)

} // namespace storvane::domain
