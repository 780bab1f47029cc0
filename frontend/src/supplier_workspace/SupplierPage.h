#pragma once

#include <cstdint>
#include <variant>

namespace storvane::supplier_workspace {

// What the supplier shell shows in its main area.
namespace supplier_page {
struct Billing {
    friend bool operator==(Billing const&, Billing const&) = default;
};
struct Notifications {
    friend bool operator==(Notifications const&, Notifications const&) = default;
};
struct Products {
    friend bool operator==(Products const&, Products const&) = default;
};
struct Orders {
    friend bool operator==(Orders const&, Orders const&) = default;
};
// The conversation of one sub-order; the sub-order is known only here.
struct OrderConversation {
    std::int64_t sub_order_id = 0;
    friend bool operator==(OrderConversation const&, OrderConversation const&) = default;
};
} // namespace supplier_page

using SupplierPage =
    std::variant<supplier_page::Billing, supplier_page::Notifications, supplier_page::Products,
                 supplier_page::Orders, supplier_page::OrderConversation>;

} // namespace storvane::supplier_workspace
