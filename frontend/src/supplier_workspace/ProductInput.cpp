/*
 * Reads typed numbers strictly, in integer arithmetic throughout. Both parsers check for digits by
 * hand, then call std::from_chars and insist that it used up the text. A number too large for 64
 * bits gives none, like malformed text.
 */
#include "supplier_workspace/ProductInput.h"

#include <algorithm>
#include <charconv>

#include "workspace/TextInput.h"

namespace storvane::supplier_workspace {

namespace {

// True for empty text: that lets "12." pass with no cents, so callers test for emptiness
// themselves where it matters.
bool all_ascii_digits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::optional<std::int64_t> parse_price_cents(std::string_view text) {
    text = workspace::trim_white_space(text);
    auto const point = text.find('.');
    auto const whole = text.substr(0, point);
    auto const fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (fraction.size() > 2 || whole.empty() || !all_ascii_digits(whole) || !all_ascii_digits(fraction))
        return std::nullopt;
    std::int64_t dollars = 0;
    auto const [end, error] = std::from_chars(whole.data(), whole.data() + whole.size(), dollars);
    if (error != std::errc() || end != whole.data() + whole.size()) return std::nullopt;
    // Missing places count as zero: "12.5" gives 50 cents and 1250 in all, "12.05" gives 5 and
    // 1205.
    std::int64_t cents = 0;
    for (std::size_t k = 0; k < 2; ++k)
        cents = cents * 10 + (k < fraction.size() ? fraction[k] - '0' : 0);
    std::int64_t total = 0;
    if (__builtin_mul_overflow(dollars, std::int64_t{100}, &total) ||
        __builtin_add_overflow(total, cents, &total))
        return std::nullopt;
    return total;
}

std::optional<std::int64_t> parse_whole_number(std::string_view text) {
    // The sign is set aside for the digit check, so "+-5" fails on its second sign.
    auto const digits = text.starts_with('+') || text.starts_with('-') ? text.substr(1) : text;
    if (digits.empty() || !all_ascii_digits(digits)) return std::nullopt;
    // from_chars takes a minus sign but no plus sign.
    auto const number = text.starts_with('+') ? digits : text;
    std::int64_t value = 0;
    auto const [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

} // namespace storvane::supplier_workspace
