/*
 * Checks which class a JSON number gets in the tree, which numbers an integer type accepts, where
 * a too large exponent is refused, and how a double is put into words. The class decides the rest:
 * a number kept as an integer can only fail an integer read by its range, while one that became
 * floating point fails by its type, even when it is whole. The integer cases go through
 * expect_integer, which holds the text road and the tree road to the same message.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Fixtures.h"

using namespace fixture;
using storvane::json::Value;

namespace {

// A number without fraction or exponent stays an integer while 64 bits can hold it, unsigned from
// 0 up and signed below 0. The rows sit on both sides of each limit: 18446744073709551615 is 2^64
// - 1 and stays unsigned, and one more turns into floating point, as does one less than INT64_MIN.
// A fraction or an exponent makes a number floating point whatever its value, so `1e2` is 100.0.
TEST(JsonNumbers, ClassInTheTree) {
    struct Case {
        std::string_view text;
        Value expected;
    };
    Case const cases[] = {
        {"0", Value::of_unsigned(0)},
        {"18446744073709551615", Value::of_unsigned(18'446'744'073'709'551'615u)},
        {"18446744073709551616", Value::of_float(18446744073709551616.0)},
        {"-1", Value::of_signed(-1)},
        {"-9223372036854775808", Value::of_signed(INT64_MIN)},
        {"-9223372036854775809", Value::of_float(-9223372036854775809.0)},
        {"1.0", Value::of_float(1.0)},
        {"1e2", Value::of_float(100.0)},
        {"1E-2", Value::of_float(0.01)},
        {"-2.5e+1", Value::of_float(-25.0)},
        {"123456789012345678901234567890", Value::of_float(123456789012345678901234567890.0)},
        {"1e-400", Value::of_float(0.0)},
        {"0e99999999999", Value::of_float(0.0)},
        {"1.7976931348623157e308", Value::of_float(1.7976931348623157e308)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = storvane::json::parse_value(c.text);
        // The value is dereferenced on the next line, so a refusal has to end the test here.
        ASSERT_TRUE(value) << value.error().to_string();
        EXPECT_EQ(*value, c.expected);
    }
    // -0 is a floating-point number that keeps its sign; so is an
    // underflow of a negative number.
    for (std::string_view text : {"-0", "-0.0", "-1e-400", "-1e-99999999999"}) {
        auto value = storvane::json::parse_value(text);
        ASSERT_TRUE(value);
        // The kind is settled first, because as_float below is meant for a floating value.
        ASSERT_EQ(value->kind(), Value::Kind::floating);
        EXPECT_EQ(value->as_float(), 0.0);
        // The comparison above cannot tell -0.0 from 0.0, as the two are equal; only the sign bit
        // shows that the minus was kept.
        EXPECT_TRUE(std::signbit(value->as_float())) << text;
    }
}

// Reads the text as an integer of the width on both roads: the text error
// carries the position, the tree error the same message alone.
template <class T>
void expect_integer(std::string_view text, std::string const& message, std::size_t column) {
    SCOPED_TRACE(std::string(text));
    // An empty message means that the read must succeed, and the column is then ignored, which is
    // why such calls pass 0.
    if (message.empty()) {
        EXPECT_EQ(text_outcome<T>(text), "ok");
        EXPECT_EQ(tree_outcome<T>(text), "ok");
    } else {
        EXPECT_EQ(text_outcome<T>(text), at(message, column));
        EXPECT_EQ(tree_outcome<T>(text), message);
    }
}

TEST(JsonNumbers, IntegerWidths) {
    expect_integer<std::int64_t>("9223372036854775807", "", 0);
    expect_integer<std::int64_t>("-9223372036854775808", "", 0);
    // One past the i64 maximum still fits an unsigned 64-bit integer, so it is refused for its
    // value. The next input, 2^64, fits neither and has become floating point, so it is refused
    // for its type and quoted in its rounded form.
    expect_integer<std::int64_t>("9223372036854775808",
                                 "invalid value: integer `9223372036854775808`, expected i64", 19);
    expect_integer<std::int64_t>("18446744073709551616",
                                 "invalid type: floating point `1.8446744073709552e19`, expected i64", 20);
    expect_integer<std::int64_t>("-9223372036854775809",
                                 "invalid type: floating point `-9.223372036854776e18`, expected i64", 20);
    expect_integer<std::int64_t>("1.0", "invalid type: floating point `1.0`, expected i64", 3);
    expect_integer<std::int64_t>("2.5", "invalid type: floating point `2.5`, expected i64", 3);
    expect_integer<std::int64_t>("1e2", "invalid type: floating point `100.0`, expected i64", 3);
    // A minus zero is refused although its value is 0, because it is held as floating point to
    // keep the sign.
    expect_integer<std::int64_t>("-0", "invalid type: floating point `-0.0`, expected i64", 2);
    expect_integer<std::int64_t>("\"5\"", "invalid type: string \"5\", expected i64", 3);
    expect_integer<std::int64_t>("true", "invalid type: boolean `true`, expected i64", 4);
    expect_integer<std::int64_t>("null", "invalid type: null, expected i64", 4);
    // A sequence or map is refused before its bracket is consumed: the column is 1 here for the
    // leading space, and 0 for `{}`, where nothing comes before it.
    expect_integer<std::int64_t>(" []", "invalid type: sequence, expected i64", 1);
    expect_integer<std::int64_t>("{}", "invalid type: map, expected i64", 0);

    expect_integer<std::uint16_t>("0", "", 0);
    expect_integer<std::uint16_t>("65535", "", 0);
    expect_integer<std::uint16_t>("65536", "invalid value: integer `65536`, expected u16", 5);
    expect_integer<std::uint16_t>("70000", "invalid value: integer `70000`, expected u16", 5);
    // A negative number is an integer of the wrong range for an unsigned type, so the message
    // names its value and not its type.
    expect_integer<std::uint16_t>("-1", "invalid value: integer `-1`, expected u16", 2);
    expect_integer<std::uint16_t>("1.5", "invalid type: floating point `1.5`, expected u16", 3);

    expect_integer<std::uint8_t>("255", "", 0);
    expect_integer<std::uint8_t>("256", "invalid value: integer `256`, expected u8", 3);
    expect_integer<std::uint8_t>("300", "invalid value: integer `300`, expected u8", 3);
    expect_integer<std::uint8_t>("-1", "invalid value: integer `-1`, expected u8", 2);
    expect_integer<std::uint8_t>("\"7\"", "invalid type: string \"7\", expected u8", 3);

    // Values keep their width when read.
    EXPECT_EQ(*storvane::json::parse<std::uint16_t>("65535"), 65535);
    // expect_integer only sees that a read succeeds, so the number itself is compared here.
    EXPECT_EQ(*storvane::json::parse<std::int64_t>("-9223372036854775808"), INT64_MIN);
}

TEST(JsonNumbers, ExponentOverflow) {
    // Beyond the range of a double: refused where the number ends, or at the
    // exponent digit that passes 32 bits.
    EXPECT_EQ(text_outcome<std::int64_t>("1e309"), at("number out of range", 5));
    EXPECT_EQ(text_outcome<std::int64_t>("-1e309"), at("number out of range", 6));
    // The tenth exponent digit, at column 12, takes the exponent one past 2147483647. In the next
    // input the first ten digits still fit, and the zero after them, at column 13, is refused with
    // three more digits unread.
    EXPECT_EQ(text_outcome<std::int64_t>("1e2147483648"), at("number out of range", 12));
    EXPECT_EQ(text_outcome<std::int64_t>("1e21474836470000"), at("number out of range", 13));
    // Tiny numbers and zeros with huge exponents are zeros.
    expect_integer<std::int64_t>("1e-400", "invalid type: floating point `0.0`, expected i64", 6);
    // The exponent is past 32 bits here too, but with only zeros before it the number is read to
    // its end, column 13, and fails merely for being floating point.
    expect_integer<std::int64_t>("0e99999999999", "invalid type: floating point `0.0`, expected i64", 13);
    expect_integer<std::int64_t>("0.000e+99999999999", "invalid type: floating point `0.0`, expected i64",
                                 18);
}

TEST(JsonNumbers, ShortestFloatingPointWords) {
    struct Case {
        double value;
        std::string_view words;
    };
    // Plain notation holds from 0.00001 up to just below 1e16, and outside that range an exponent
    // is used: 9999999999999998.0 is written out, 1e16 is not, and 0.000001 becomes 1e-6. A whole
    // number gets `.0` in plain notation, but none before an exponent.
    Case const cases[] = {
        {1.5, "1.5"},
        {100.0, "100.0"},
        {-0.0, "-0.0"},
        {0.0, "0.0"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456.789, "123456.789"},
        {1e15, "1000000000000000.0"},
        {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e16"},
        {1e20, "1e20"},
        {1.5e20, "1.5e20"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {0.000001, "1e-6"},
        {1.5e-7, "1.5e-7"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {5e-324, "5e-324"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(storvane::json::format_float(c.value), c.words) << c.value;
}

} // namespace
