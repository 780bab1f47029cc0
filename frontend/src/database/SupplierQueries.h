#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "database/StoreError.h"
#include "domain/PlainEnums.h"
#include "domain/Product.h"
#include "domain/SubOrder.h"
#include "sqlite/Connection.h"
#include "time/Timestamp.h"

// The supplier's catalogue and the sub-orders assigned to it, as the
// projection tables hold them. Like the other queries, each runs outside any
// transaction on the given connection.
namespace storvane::database {

// One row of supplier_product_projection.
struct SupplierProductProjection {
    std::int64_t product_id = 0;
    domain::SupplierProductDefinition definition;
    time::Timestamp updated_at;

    friend bool operator==(SupplierProductProjection const&, SupplierProductProjection const&) = default;
};

// One row of sub_order_projection, with the unread count of its conversation.
struct SubOrderProjection {
    std::int64_t sub_order_id = 0;
    std::int64_t conversation_id = 0;
    domain::SubOrderDefinition definition;
    domain::SubOrderStatus status = domain::SubOrderStatus::pending;
    domain::SubOrderStatusDetail status_detail;
    time::Timestamp updated_at;
    std::uint64_t unread_count = 0;

    friend bool operator==(SubOrderProjection const&, SubOrderProjection const&) = default;
};

// Unread messages by conversation id.
using UnreadCounts = std::map<std::int64_t, std::uint64_t>;

// Every product, highest product id first. The first row that does not read
// fails the whole read.
StoreResult<std::vector<SupplierProductProjection>> load_supplier_products(sqlite::Connection& connection);

// Every sub-order, most recently updated first (by the stored time text);
// each gets the unread count of its conversation, 0 when `unread` lacks it.
// A status other than the exact wire names fails with "Matching variant not
// found".
StoreResult<std::vector<SubOrderProjection>> load_sub_orders(sqlite::Connection& connection,
                                                             UnreadCounts const& unread);

// The conversation list's unread counts, then the sub-orders with them: a
// list that cannot be read fails the sub-orders too.
StoreResult<std::vector<SubOrderProjection>>
load_sub_orders_with_unread_counts(sqlite::Connection& connection);

// The supplier's product workspace conversation: the first conversation of
// the list whose subject is supplier_products; none before the inbox has
// brought it.
StoreResult<std::optional<std::int64_t>>
load_product_workspace_conversation_id(sqlite::Connection& connection);

} // namespace storvane::database
