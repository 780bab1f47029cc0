#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// How the product form reads what the supplier typed.
namespace storvane::supplier_workspace {

// A price in dollars as cents: digits, optionally a point and at most two
// more digits ("12", "12.5", "12.05", "12."), white space around it
// ignored. No sign, separator or second point; none when the cents do not
// fit a signed 64-bit integer.
std::optional<std::int64_t> parse_price_cents(std::string_view text);

// The whole text as a signed 64-bit integer: one optional "+" or "-", then
// ASCII digits only, nothing around them.
std::optional<std::int64_t> parse_whole_number(std::string_view text);

} // namespace storvane::supplier_workspace
