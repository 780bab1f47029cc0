#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <vector>

#include "database/ConversationQueries.h"
#include "database/StoreError.h"
#include "domain/ConversationSubject.h"
#include "domain/Membership.h"
#include "domain/UserProfile.h"
#include "sqlite/Connection.h"
#include "uuid/Uuid.h"

// Who takes part in the user's conversations: the members of one
// conversation, the contact list, and the user's own id. Like the
// conversation queries, each runs outside any transaction on the given
// connection.
namespace storvane::database {

// One member of one conversation; the profile is absent until the
// synchronisation pass has fetched it.
struct ConversationMember {
    uuid::Uuid user_id;
    domain::ConversationMembershipMetadata metadata;
    std::optional<domain::UserProfile> profile;

    friend bool operator==(ConversationMember const&, ConversationMember const&) = default;
};

// One person of the contact list and the conversations (ascending, each
// once) through which they are a contact.
struct ConversationContact {
    uuid::Uuid user_id;
    domain::UserProfile profile;
    std::vector<std::int64_t> conversation_ids;

    friend bool operator==(ConversationContact const&, ConversationContact const&) = default;
};

// A contact while the contact list is being gathered.
struct MemberProfile {
    domain::UserProfile profile;
    std::set<std::int64_t> conversation_ids;
};
using MemberProfiles = std::map<uuid::Uuid, MemberProfile>;

// Whether the members of a conversation about this are the user's contacts:
// those of business conversations are; those of the user's own configuration,
// notification, bill and broadcast conversations are not.
bool is_contact_subject(domain::ConversationSubject const& subject);

// The members of one conversation by ascending user id; empty for an unknown
// conversation.
StoreResult<std::vector<ConversationMember>> load_conversation_members(sqlite::Connection& connection,
                                                                       std::int64_t conversation_id);

// Every other person with a fetched profile who shares a business
// conversation with the user, in the order of sort_conversation_contacts.
StoreResult<std::vector<ConversationContact>> load_all_conversation_members(sqlite::Connection& connection);

// The same from summaries read already (as load_conversation_summaries
// gives them), for a loader that shows both: the summaries are not read a
// second time.
StoreResult<std::vector<ConversationContact>>
load_conversation_contacts(sqlite::Connection& connection, std::span<ConversationSummary const> summaries);

// The user's own id: the lowest member id of the first configuration
// conversation in display order.
StoreResult<std::optional<uuid::Uuid>> load_current_user_id(sqlite::Connection& connection);

// The gathered contacts in ascending user-id order, each with its
// conversation ids ascending.
std::vector<ConversationContact> collect_member_profiles(MemberProfiles profiles);

// Stable sort by display name, compared byte by byte as UTF-8 (a name before
// every longer name that begins with it; capitals before small letters).
void sort_conversation_contacts(std::vector<ConversationContact>& contacts);

} // namespace storvane::database
