#pragma once

// Bills for the billing tests, made as the projector keeps them.

#include <cstdint>
#include <optional>

#include "database/ProjectionStore.h"
#include "domain/Bill.h"
#include "workspace/TimeText.h"

namespace storvane::testing {

inline time::Timestamp days_ago(std::int64_t days, time::Timestamp now = workspace::utc_now()) {
    return {now.seconds - days * 86'400, now.nanos};
}

// A bill whose history is one entry at `when`, or none without an amount.
inline domain::BillProjection bill(std::int64_t bill_id, domain::BillCategory category,
                                   std::optional<std::int64_t> amount, time::Timestamp when,
                                   domain::BillEvent event = domain::bill_event::Settled{},
                                   std::int64_t frozen = 0) {
    domain::BillProjection made;
    made.bill_id = bill_id;
    made.category = std::move(category);
    made.created_message_id = id(static_cast<int>(bill_id));
    made.created_at = when;
    if (amount)
        made.history.push_back(
            {id(static_cast<int>(bill_id) + 1000), std::move(event), *amount, frozen, when});
    return made;
}

} // namespace storvane::testing
