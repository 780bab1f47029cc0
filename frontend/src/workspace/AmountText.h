#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Amounts as the workspaces write them. The arithmetic is done on the
// integers, so that every amount, the largest included, is written exactly.
namespace storvane::workspace {

// Hundredths as a decimal number with exactly two digits after the point:
// 1250 is "12.50", -5 is "-0.05". Money in cents and shares in basis points
// (100.00 % is 10000) are both written this way.
std::string hundredths_text(std::int64_t hundredths);

// "$12.50"; a negative amount keeps its minus sign after the dollar sign
// ("$-12.50").
std::string dollar_text(std::int64_t cents);

// The currency code, a blank and the amount: "USD 1234.50".
std::string currency_text(std::string_view currency, std::int64_t minor);

} // namespace storvane::workspace
