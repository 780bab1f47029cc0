#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/Describe.h"
#include "time/Timestamp.h"

// A merchant's order as it was placed on a sales platform.
namespace storvane::domain {

// The optional second line stands third, between "line1" and "city".
struct OrderShippingAddress {
    std::string recipient_name;
    std::string line1;
    std::optional<std::string> line2;
    std::string city;
    std::string state_or_region;
    std::string postal_code;
    std::string country_code;

    friend bool operator==(OrderShippingAddress const&, OrderShippingAddress const&) = default;
};
STORVANE_JSON_RECORD(OrderShippingAddress, recipient_name, line1, line2, city, state_or_region, postal_code,
                     country_code)

struct MerchantOrderLine {
    std::string sku;
    std::string name;
    std::int64_t quantity = 0;
    std::int64_t unit_price_minor = 0;

    friend bool operator==(MerchantOrderLine const&, MerchantOrderLine const&) = default;
};
STORVANE_JSON_RECORD(MerchantOrderLine, sku, name, quantity, unit_price_minor)

// Amounts are taken as the platform gave them; nothing checks that they add up.
struct MerchantOrderDefinition {
    std::string external_order_id;
    time::Timestamp placed_at;
    std::optional<std::string> buyer_email;
    OrderShippingAddress ship_to;
    std::vector<MerchantOrderLine> lines;
    std::int64_t shipping_minor = 0;
    std::int64_t tax_minor = 0;
    std::int64_t discount_minor = 0;
    std::int64_t total_minor = 0;
    std::optional<std::string> note;

    friend bool operator==(MerchantOrderDefinition const&, MerchantOrderDefinition const&) = default;
};
STORVANE_JSON_RECORD(MerchantOrderDefinition, external_order_id, placed_at, buyer_email, ship_to, lines,
                     shipping_minor, tax_minor, discount_minor, total_minor, note)

} // namespace storvane::domain
