#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/MemberQueries.h"
#include "domain/StoreGroup.h"
#include "ui/Node.h"
#include "ui/Signal.h"
#include "workspace/ConversationCommands.h"

namespace storvane::stores {

// The store overview's editing state that every group card shares: at most
// one group has its name edited and one its allocation editor open.
struct GroupEditing {
    ui::Signal<std::optional<std::int64_t>> renaming_group_id;
    ui::Signal<std::string> rename_text;
    ui::Signal<std::optional<std::int64_t>> configuring_group_id;
    ui::Signal<std::vector<domain::StoreGroupMemberShare>> pending_allocation;
    ui::Signal<std::vector<database::ConversationMember>> members;
};

// Sets the share of the first entry of `user_id` (an absent user changes
// nothing).
void set_member_share(std::vector<domain::StoreGroupMemberShare>& allocation, uuid::Uuid const& user_id,
                      std::uint16_t share_bps);
// Ticked: adds the user with share 0 unless present; cleared: removes
// every entry of the user.
void tick_member(std::vector<domain::StoreGroupMemberShare>& allocation, uuid::Uuid const& user_id,
                 bool ticked);
// The sum of the shares, in basis points.
std::uint64_t allocation_total(std::vector<domain::StoreGroupMemberShare> const& allocation);

// One group of the store's team, for its operations manager: rename and
// delete (custom groups), and the editor of its members and shares, whose
// commands go into the conversation of `commands`. Keyed by the group id.
ui::Node store_group_card(domain::StoreGroup const& group, GroupEditing const& editing,
                          workspace::ConversationCommands const& commands);

} // namespace storvane::stores
