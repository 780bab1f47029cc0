#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "domain/ConversationInteraction.h"
#include "uuid/Uuid.h"

// The four rules by which a conversation's list of open prompts changes.
// Each is one pass over the list, in place; kept entries keep their order.
namespace storvane::domain {

// No rule appends to a list that holds this many entries already.
inline constexpr std::size_t MAX_ACTIVE_INTERACTIONS = 32;

// Drops every entry that is not a team invitation.
void retain_store_team_invitations(std::vector<ConversationInteraction>& list);

// Makes `interaction` the only open prompt beside the team invitations.
// False, with the list left as the first step made it and the interaction
// dropped, when the invitations alone fill the list.
bool replace_active_interaction(std::vector<ConversationInteraction>& list,
                                ConversationInteraction interaction);

// Records an invitation, replacing an earlier one for the same store and
// invitee (which thus moves to the end). False when the list is full; the
// replaced entry stays removed.
bool add_store_team_invitation_interaction(std::vector<ConversationInteraction>& list,
                                           uuid::Uuid const& invitation_message_id, std::int64_t store_id,
                                           uuid::Uuid const& invitee_user_id);

// Drops the invitations sent in that message; true when any was dropped.
// Other kinds are never removed, whatever ids they carry.
bool remove_store_team_invitation_interaction(std::vector<ConversationInteraction>& list,
                                              uuid::Uuid const& invitation_message_id);

} // namespace storvane::domain
