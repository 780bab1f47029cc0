/*
 * Edits a caller-owned list of open interactions in place, choosing entries by their variant kind
 * and ids. The two rules that add an entry erase first and then share one capacity test, so an
 * erased entry can free the place for its successor. No state is kept between calls.
 */
#include "domain/InteractionList.h"

#include <utility>

namespace storvane::domain {

namespace {

using conversation_interaction::StoreTeamInvitation;

// Null for every other kind. The pointer aims into the list's own entry, so it must not outlive
// that entry.
StoreTeamInvitation const* as_invitation(ConversationInteraction const& entry) {
    return std::get_if<StoreTeamInvitation>(&entry);
}

// Appends when the list has room; the test is made after the rule's removals.
bool append_if_room(std::vector<ConversationInteraction>& list, ConversationInteraction&& entry) {
    // With 31 entries the append makes 32; with 32 it is refused and `entry` is not moved from.
    if (list.size() >= MAX_ACTIVE_INTERACTIONS) return false;
    list.push_back(std::move(entry));
    return true;
}

} // namespace

void retain_store_team_invitations(std::vector<ConversationInteraction>& list) {
    std::erase_if(list, [](ConversationInteraction const& entry) { return as_invitation(entry) == nullptr; });
}

bool replace_active_interaction(std::vector<ConversationInteraction>& list,
                                ConversationInteraction interaction) {
    retain_store_team_invitations(list);
    return append_if_room(list, std::move(interaction));
}

bool add_store_team_invitation_interaction(std::vector<ConversationInteraction>& list,
                                           uuid::Uuid const& invitation_message_id, std::int64_t store_id,
                                           uuid::Uuid const& invitee_user_id) {
    // A full list that holds this pair falls below the limit here, so the append then succeeds.
    std::erase_if(list, [&](ConversationInteraction const& entry) {
        auto const* invitation = as_invitation(entry);
        return invitation && invitation->store_id == store_id &&
               invitation->invitee_user_id == invitee_user_id;
    });
    return append_if_room(list, StoreTeamInvitation{invitation_message_id, store_id, invitee_user_id});
}

bool remove_store_team_invitation_interaction(std::vector<ConversationInteraction>& list,
                                              uuid::Uuid const& invitation_message_id) {
    auto removed = std::erase_if(list, [&](ConversationInteraction const& entry) {
        auto const* invitation = as_invitation(entry);
        return invitation && invitation->invitation_message_id == invitation_message_id;
    });
    // An id that matches nothing erases 0 entries and gives false.
    return removed > 0;
}

} // namespace storvane::domain
