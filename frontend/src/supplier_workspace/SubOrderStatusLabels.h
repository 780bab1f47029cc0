#pragma once

#include <string_view>

#include "domain/PlainEnums.h"

namespace storvane::supplier_workspace {

// "Pending", "Preparing", "Unable to ship", "Shipped", "Delivered",
// "Completed", "Cancelled".
std::string_view sub_order_status_label(domain::SubOrderStatus status);

// The pill of a status: amber while it waits for the supplier, red when it
// cannot ship, emerald from shipping on (a cancellation included).
std::string_view sub_order_status_pill_class(domain::SubOrderStatus status);

} // namespace storvane::supplier_workspace
