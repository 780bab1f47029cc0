/*
 * Maps a conversation role to the fixed English words shown for it, as views of string literals
 * that stay valid for the whole run.
 */
#include "conversations/MemberRoleLabel.h"

namespace storvane::conversations {

std::string_view member_role_label(domain::ConversationMemberRole role) {
    using Role = domain::ConversationMemberRole;
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a newly added role; until it gets a case it reads "Member".
    switch (role) {
    case Role::owner:
        return "Owner";
    case Role::contact:
        return "Contact";
    case Role::product_selection_assistant:
        return "Product selection assistant";
    case Role::prospective_supervisor:
        return "Prospective operations manager";
    case Role::supervisor:
        return "Operations manager";
    case Role::team_member:
        return "Team member";
    case Role::supplier:
        return "Supplier";
    case Role::order_operator:
        return "Order specialist";
    case Role::certification_applicant:
        return "Certification applicant";
    case Role::certification_reviewer:
        return "Certification reviewer";
    }
    return "Member";
}

} // namespace storvane::conversations
