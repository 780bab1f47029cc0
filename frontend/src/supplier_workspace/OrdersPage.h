#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "supplier_workspace/SupplierDomain.h"
#include "ui/Callback.h"
#include "ui/Node.h"

namespace storvane::supplier_workspace {

// One card per sub-order, in list order, keyed by the sub-order id; its
// button calls `on_open_order` with that id. The cards are those from place
// `first` on of a list of `count`, which each card says.
std::vector<ui::Node> render_sub_order_row(std::span<SubOrderProjection const> sub_orders, std::size_t first,
                                           std::size_t count,
                                           ui::Callback<void(std::int64_t)> const& on_open_order);

// The supplier's sub-orders as cards, from SupplierDomainContext.
//
//   component<OrdersPage>({.on_open_order = open_order})
struct OrdersPageProps {
    ui::Callback<void(std::int64_t)> on_open_order;
    // The workspace's first synchronisation has not ended: no sub-orders
    // may only mean that none has arrived yet.
    bool synchronizing = false;
    friend bool operator==(OrdersPageProps const&, OrdersPageProps const&) = default;
};
ui::Node OrdersPage(OrdersPageProps const& props);

} // namespace storvane::supplier_workspace
