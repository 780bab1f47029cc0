#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "domain/PlainEnums.h"
#include "json/Describe.h"
#include "uuid/Uuid.h"

namespace storvane::domain {

struct StoreGroupDefinition {
    StoreGroupKind kind = StoreGroupKind::main;
    std::string name;

    friend bool operator==(StoreGroupDefinition const&, StoreGroupDefinition const&) = default;
};
STORVANE_JSON_RECORD(StoreGroupDefinition, kind, name)

// One member of a group and their revenue share in basis points.
struct StoreGroupMemberShare {
    uuid::Uuid user_id;
    std::uint16_t share_bps = 0;

    friend bool operator==(StoreGroupMemberShare const&, StoreGroupMemberShare const&) = default;
};
STORVANE_JSON_RECORD(StoreGroupMemberShare, user_id, share_bps)

// A group of people attached to a store; members in the service's order.
struct StoreGroup {
    std::int64_t id = 0;
    StoreGroupDefinition definition;
    std::vector<StoreGroupMemberShare> members;

    friend bool operator==(StoreGroup const&, StoreGroup const&) = default;
};
STORVANE_JSON_RECORD(StoreGroup, id, definition, members)

} // namespace storvane::domain
