#pragma once

#include <cstdint>
#include <ranges>
#include <string>
#include <string_view>

namespace storvane::workspace {

// The units of order lines, as the order cards and the order bubbles write
// them: the sum of the lines' `quantity` followed by `unit` (" units",
// " items"), or "unit count out of range" when the service's quantities add
// up beyond what a 64-bit count holds (the count would otherwise wrap and
// show as some other number).
template <std::ranges::input_range Lines>
std::string unit_count_text(Lines const& lines, std::string_view unit) {
    std::int64_t units = 0;
    for (auto const& line : lines)
        if (__builtin_add_overflow(units, line.quantity, &units)) return "unit count out of range";
    return std::to_string(units) + std::string(unit);
}

} // namespace storvane::workspace
