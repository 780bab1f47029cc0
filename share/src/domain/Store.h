#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "domain/PlainEnums.h"
#include "json/Describe.h"
#include "uuid/Uuid.h"

namespace storvane::domain {

// A store as the merchant describes it. "platform" comes first on the wire.
struct StoreDefinition {
    StorePlatform platform = StorePlatform::etsy;
    std::string name;
    std::string url;
    std::optional<std::string> direction;

    friend bool operator==(StoreDefinition const&, StoreDefinition const&) = default;
};
STORVANE_JSON_RECORD(StoreDefinition, platform, name, url, direction)

// The terms proposed for running a store.
struct StoreServiceAgreement {
    std::uint16_t team_revenue_share_bps = 0;
    std::int64_t monthly_fee_minor = 0;
    std::string summary;

    friend bool operator==(StoreServiceAgreement const&, StoreServiceAgreement const&) = default;
};
STORVANE_JSON_RECORD(StoreServiceAgreement, team_revenue_share_bps, monthly_fee_minor, summary)

// A provider proposed as a store's operations manager.
struct OperationsManagerCandidate {
    uuid::Uuid user_id;
    std::vector<std::int64_t> matching_category_ids;

    friend bool operator==(OperationsManagerCandidate const&, OperationsManagerCandidate const&) = default;
};
STORVANE_JSON_RECORD(OperationsManagerCandidate, user_id, matching_category_ids)

} // namespace storvane::domain
