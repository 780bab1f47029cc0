/*
 * Maps a sub-order's status to the text and the colour classes of its pill, each by its own
 * switch.
 */
#include "supplier_workspace/SubOrderStatusLabels.h"

namespace storvane::supplier_workspace {

std::string_view sub_order_status_label(domain::SubOrderStatus status) {
    switch (status) {
    case domain::SubOrderStatus::pending:
        return "Pending";
    case domain::SubOrderStatus::preparing:
        return "Preparing";
    case domain::SubOrderStatus::cannot_ship:
        return "Unable to ship";
    case domain::SubOrderStatus::shipped:
        return "Shipped";
    case domain::SubOrderStatus::delivered:
        return "Delivered";
    case domain::SubOrderStatus::completed:
        return "Completed";
    case domain::SubOrderStatus::cancelled:
        return "Cancelled";
    }
    // Reached by a value that matches no enumerator; leaving out a default lets the compiler warn
    // when a new status has no label.
    return "Pending";
}

std::string_view sub_order_status_pill_class(domain::SubOrderStatus status) {
    switch (status) {
    case domain::SubOrderStatus::pending:
    case domain::SubOrderStatus::preparing:
        return "rounded-full bg-amber-100 px-2.5 py-1 text-xs font-medium text-amber-800";
    case domain::SubOrderStatus::cannot_ship:
        return "rounded-full bg-red-100 px-2.5 py-1 text-xs font-medium text-red-700";
    // Covers shipped, delivered, completed and cancelled; a status added later turns emerald too
    // unless it gets a case.
    default:
        return "rounded-full bg-emerald-100 px-2.5 py-1 text-xs font-medium text-emerald-800";
    }
}

} // namespace storvane::supplier_workspace
