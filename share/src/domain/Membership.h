/*
 * Describes a member's rights as a role, a list of scopes and a history policy, comparable and
 * registered for JSON.
 */
#pragma once

#include <vector>

#include "domain/PlainEnums.h"
#include "json/Describe.h"

namespace storvane::domain {

// What a member may do in one conversation.
struct ConversationMembershipMetadata {
    ConversationMemberRole role = ConversationMemberRole::owner;
    // Starts empty although the role starts as owner; order and repeats count in equality.
    std::vector<ConversationScope> scope;
    HistoryPolicy history_policy = HistoryPolicy::full_conversation;

    friend bool operator==(ConversationMembershipMetadata const&,
                           ConversationMembershipMetadata const&) = default;
};
STORVANE_JSON_RECORD(ConversationMembershipMetadata, role, scope, history_policy)

} // namespace storvane::domain
