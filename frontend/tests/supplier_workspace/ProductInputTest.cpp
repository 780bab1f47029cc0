/*
 * Checks, with tables of input and expected result, the two parsers that turn typed text into
 * 64-bit integers: a dollar price into cents and a signed whole number. Input that breaks a
 * parser's rules or does not fit the type must give an empty optional, not a nearby value.
 */
#include "supplier_workspace/ProductInput.h"

#include <limits>

#include <gtest/gtest.h>

using storvane::supplier_workspace::parse_price_cents;
using storvane::supplier_workspace::parse_whole_number;

namespace {

// Outer white space is dropped, the no-break space included, but none is allowed inside. The
// largest value is 9223372036854775807 cents, so 92233720368547758.07 passes and one cent more
// does not.
TEST(PriceCents, ReadsDollarsWithAtMostTwoDecimals) {
    struct Case {
        char const* text;
        std::optional<std::int64_t> cents;
    };
    Case const cases[] = {
        {"12", 1200},
        {"12.5", 1250},
        {"12.05", 1205},
        {"12.", 1200},
        {" \t12.50\u00a0 ", 1250},
        {"007.5", 750},
        {"0", 0},
        {"0.00", 0},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {".50", std::nullopt},
        {"12.345", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1..2", std::nullopt},
        {"1.2.", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"1,50", std::nullopt},
        {"1 000", std::nullopt},
        {"12 USD", std::nullopt},
        {"\u0661\u0662", std::nullopt}, // Arabic-Indic digits
        {"92233720368547758.07", std::numeric_limits<std::int64_t>::max()},
        {"92233720368547758.08", std::nullopt},
        {"92233720368547759", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_price_cents(c.text), c.cents) << '"' << c.text << '"';
}

// Nothing is trimmed here, unlike in a price. The lowest value must pass although its digits
// alone, 9223372036854775808, are one too many for a positive number.
TEST(WholeNumber, IsAnOptionalSignAndDigitsOnly) {
    struct Case {
        char const* text;
        std::optional<std::int64_t> value;
    };
    Case const cases[] = {
        {"7", 7},
        {"+7", 7},
        {"-2", -2},
        {"0", 0},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"+-7", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"7.0", std::nullopt},
        {"seven", std::nullopt},
    };
    for (auto const& c : cases)
        EXPECT_EQ(parse_whole_number(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
