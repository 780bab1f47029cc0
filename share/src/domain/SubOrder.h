/*
 * Describes the goods and delivery of a sub-order and, separately, the extra data that its status
 * may need. SubOrderDefinition owns its lines in order; SubOrderStatusDetail is a variant that
 * holds nothing, a reason or a shipment. Neither type refers to the other, so whoever holds both
 * has to keep them together.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "domain/Kinds.h"
#include "json/Describe.h"

// The share of a merchant's order that one supplier fulfils.
namespace storvane::domain {

struct SubOrderLine {
    std::int64_t supplier_product_id = 0;
    std::string sku;
    std::string name;
    std::int64_t quantity = 0;
    // The line has its own price, SKU and name, so it can be shown without looking up
    // supplier_product_id.
    std::int64_t unit_price_minor = 0;

    friend bool operator==(SubOrderLine const&, SubOrderLine const&) = default;
};
STORVANE_JSON_RECORD(SubOrderLine, supplier_product_id, sku, name, quantity, unit_price_minor)

// The delivery address is one text here, not an address record.
struct SubOrderDefinition {
    std::int64_t order_id = 0;
    std::string store_name;
    std::string recipient_name;
    std::string recipient_address;
    std::vector<SubOrderLine> lines;
    std::optional<std::string> note;

    friend bool operator==(SubOrderDefinition const&, SubOrderDefinition const&) = default;
};
STORVANE_JSON_RECORD(SubOrderDefinition, order_id, store_name, recipient_name, recipient_address, lines, note)

// The detail that travels with a sub-order's status.
namespace sub_order_status_detail {

STORVANE_UNIT_KIND(None)

struct CannotShip {
    std::string reason;
    friend bool operator==(CannotShip const&, CannotShip const&) = default;
};
STORVANE_JSON_RECORD(CannotShip, reason)

struct Shipment {
    std::string carrier;
    std::string tracking_number;
    friend bool operator==(Shipment const&, Shipment const&) = default;
};
STORVANE_JSON_RECORD(Shipment, carrier, tracking_number)

} // namespace sub_order_status_detail

// Holds None by default, as the first alternative. The type does not tie an alternative to a
// SubOrderStatus value; code that sets both must keep them matching.
struct SubOrderStatusDetail : std::variant<sub_order_status_detail::None, sub_order_status_detail::CannotShip,
                                           sub_order_status_detail::Shipment> {
    using variant::variant;
    friend bool operator==(SubOrderStatusDetail const&, SubOrderStatusDetail const&) = default;
};
STORVANE_JSON_TAGGED(SubOrderStatusDetail, adjacent)

} // namespace storvane::domain
