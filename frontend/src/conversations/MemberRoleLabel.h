#pragma once

#include <string_view>

#include "domain/PlainEnums.h"

namespace storvane::conversations {

// A member's role in a conversation in words ("Owner", "Operations
// manager", ...): the member list's detail line and the bubbles' sender.
std::string_view member_role_label(domain::ConversationMemberRole role);

} // namespace storvane::conversations
