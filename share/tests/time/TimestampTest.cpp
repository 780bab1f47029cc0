/*
 * Checks the reading of RFC 3339 date and time text into an instant in UTC, and the writing of
 * such instants back to text. The accepting tests parse and format in one go, so a lenient input
 * is compared with its one written form. Refusals are compared by their exact reason, and written
 * forms are also checked against the raw seconds and nanoseconds. The last test repeats the
 * reading through JSON, where positions and type errors come in.
 */
#include "time/Timestamp.h"

#include <gtest/gtest.h>

#include "json/Json.h"

using namespace storvane::time;
namespace json = storvane::json;

namespace {

// Folds success and refusal into one string, so that a text refused by mistake shows its reason in
// the failed comparison.
std::string reformat(std::string_view text) {
    auto t = parse_rfc3339(text);
    return t ? format_rfc3339(*t) : "refused: " + t.error();
}

TEST(Timestamp, AcceptedFormsInUtc) {
    struct Case {
        std::string_view text;
        std::string_view utc;
    };
    // The offset is subtracted to get UTC: 14:30 at +02:00 becomes 12:30, and 00:30 at +01:00
    // falls on the day before. The bytes E2 88 92 are the Unicode minus sign, accepted like a
    // hyphen; its literal is split because a hex escape would otherwise swallow the digits `02`
    // that follow. C2 A0 is a no-break space and counts as white space. A year of more than four
    // digits needs a sign, and the limits apply after conversion, so year +262144 is accepted when
    // its offset brings it back into +262143.
    Case const cases[] = {
        {"2024-05-01T12:30:00Z", "2024-05-01T12:30:00Z"},
        {"2024-05-01t12:30:00z", "2024-05-01T12:30:00Z"},
        {"2024-05-01 12:30:00+00:00", "2024-05-01T12:30:00Z"},
        {"2024-05-01T12:30:00-00:00", "2024-05-01T12:30:00Z"},
        {"2024-05-01T12:30:00UTC", "2024-05-01T12:30:00Z"},
        {"2024-05-01T12:30:00uTc", "2024-05-01T12:30:00Z"},
        // Offsets of any size below a day, either way, converted to UTC.
        {"2024-05-01T14:30:00+02:00", "2024-05-01T12:30:00Z"},
        {"2024-05-01T10:00:00-02:30", "2024-05-01T12:30:00Z"},
        {"2024-05-01T10:00:00\xE2\x88\x92"
         "02:30",
         "2024-05-01T12:30:00Z"},
        {"2024-05-01T14:30:00+0200", "2024-05-01T12:30:00Z"},
        {"2024-05-01T14:30:00+02 : 00", "2024-05-01T12:30:00Z"},
        {"2024-05-01T00:30:00+01:00", "2024-04-30T23:30:00Z"},
        {"2023-12-31T23:59:00-00:01", "2024-01-01T00:00:00Z"},
        {"2024-05-01T12:30:00+23:59", "2024-04-30T12:31:00Z"},
        {"2024-03-01T00:00:00+01:00", "2024-02-29T23:00:00Z"},
        // White space before numbers, separators and the offset, and after
        // the whole; one or two digits.
        {" 2024-05-01T12:30:00Z ", "2024-05-01T12:30:00Z"},
        {"2024 - 5 - 1T12 : 30 : 0 Z", "2024-05-01T12:30:00Z"},
        {"2024-05-01T12:30:00 +02:00", "2024-05-01T10:30:00Z"},
        {"2024-05-01T12:30:00\xC2\xA0Z", "2024-05-01T12:30:00Z"},
        {"1-1-1T1:1:1Z", "0001-01-01T01:01:01Z"},
        // Fractions: up to nine digits kept, the rest dropped; written with
        // the fewest of 3, 6 or 9 digits that hold them.
        {"2024-05-01T12:30:00.123456789Z", "2024-05-01T12:30:00.123456789Z"},
        {"2024-05-01T12:30:00.5Z", "2024-05-01T12:30:00.500Z"},
        {"2024-05-01T12:30:00.000001Z", "2024-05-01T12:30:00.000001Z"},
        {"2024-05-01T12:30:00.1234Z", "2024-05-01T12:30:00.123400Z"},
        {"2024-05-01T12:30:00.0000000001Z", "2024-05-01T12:30:00Z"},
        {"2024-05-01T12:30:00.12345678999Z", "2024-05-01T12:30:00.123456789Z"},
        {"2024-05-01T12:30:00.000Z", "2024-05-01T12:30:00Z"},
        // Leap seconds, whatever the offset.
        {"2016-12-31T23:59:60Z", "2016-12-31T23:59:60Z"},
        {"2016-12-31T23:59:60.25Z", "2016-12-31T23:59:60.250Z"},
        {"2017-01-01T00:59:60+01:00", "2016-12-31T23:59:60Z"},
        // Years outside 0 to 9999 carry their sign and at least four digits.
        {"0000-01-01T00:00:00Z", "0000-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
        {"9999-12-31T23:59:59-01:00", "+10000-01-01T00:59:59Z"},
        {"0000-01-01T00:00:00+00:01", "-0001-12-31T23:59:00Z"},
        {"+10000-01-01T00:00:00Z", "+10000-01-01T00:00:00Z"},
        {"-0001-03-01T00:00:00Z", "-0001-03-01T00:00:00Z"},
        {"+002024-05-01T12:30:00Z", "2024-05-01T12:30:00Z"},
        {"+262143-12-31T23:59:59Z", "+262143-12-31T23:59:59Z"},
        {"-262143-01-01T00:00:00Z", "-262143-01-01T00:00:00Z"},
        {"+262143-12-31T23:59:60Z", "+262143-12-31T23:59:60Z"},
        {"+262144-01-01T00:00:00+00:01", "+262143-12-31T23:59:00Z"},
        {"-0004-02-29T00:00:00Z", "-0004-02-29T00:00:00Z"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(reformat(c.text), c.utc) << c.text;
    // The offset is not kept in the value: two texts for the same instant compare equal.
    EXPECT_EQ(parse_rfc3339("2024-05-01T14:30:00+02:00"), parse_rfc3339("2024-05-01T12:30:00Z"));
}

// The reasons separate text that stops early, text that goes on too long, wrong characters, fields
// outside their limits and dates that do not exist.
TEST(Timestamp, RefusalsGiveTheirReason) {
    // Given for a field beyond its own fixed limits, such as month 13, day 32 or second 61, and
    // for an instant beyond the supported years. Second 60 is allowed as a leap second.
    std::string_view const out_of_range = "input is out of range";
    // Given when the fields are within their limits but the date does not exist: 31 April, or 29
    // February in 1900, which was no leap year although it divides by four.
    std::string_view const impossible = "no possible date and time matching input";
    std::string_view const invalid = "input contains invalid characters";
    // An offset is required, so a full date and time without one counts as cut short, not as local
    // time.
    std::string_view const too_short = "premature end of input";
    std::string_view const too_long = "trailing input";
    struct Case {
        std::string_view text;
        std::string_view reason;
    };
    // Offsets are stricter than the other numbers: `+2:00` is an invalid character, as two digits
    // are needed, and no space may follow the sign. White space after the whole is fine, but a
    // further character after it is trailing input. The range is tested after conversion: 23:59:59
    // on the last day of +262143 at -00:01 is 00:00:59 UTC in the next year, and so refused.
    Case const cases[] = {
        {"", too_short},
        {"   ", too_short},
        {"2024-05-01", too_short},
        {"2024-05-01T12:30", too_short},
        {"2024-05-01T12:30:00", too_short},
        {"2024-05-01T12:30:00.", too_short},
        {"2024-05-01T12:30:00+", too_short},
        {"2024-05-01T12:30:00+02", too_short},
        {"2024-05-01T12:30:00+02:0", too_short},
        {"2024-05-01T12:30:00Zx", too_long},
        {"2024-05-01T12:30:00Z Z", too_long},
        {"2024-05-01T12:30:00+02:00 x", too_long},
        {"x", invalid},
        {"2024/05/01T12:30:00Z", invalid},
        {"20245-05-01T12:30:00Z", invalid},
        {"2024-005-01T12:30:00Z", invalid},
        {"2024-05-01X12:30:00Z", invalid},
        {"2024-05-01  T12:30:00Z", invalid},
        {"2024-05-01T12:30:00.Z", invalid},
        {"2024-05-01T12:30:00Y", invalid},
        {"2024-05-01T12:30:00+2:00", invalid},
        {"2024-05-01T12:30:00+0x:00", invalid},
        {"2024-05-01T12:30:00+ 02:00", invalid},
        {"2024-05-01T12:30:00+02:x0", invalid},
        {"+ 2024-05-01T12:30:00Z", invalid},
        {"2024-13-01T12:30:00Z", out_of_range},
        {"2024-00-01T12:30:00Z", out_of_range},
        {"2024-05-00T12:30:00Z", out_of_range},
        {"2024-05-32T12:30:00Z", out_of_range},
        {"2024-05-01T24:00:00Z", out_of_range},
        {"2024-05-01T12:60:00Z", out_of_range},
        {"2024-05-01T12:30:61Z", out_of_range},
        {"2024-05-01T12:30:00+24:00", out_of_range},
        {"2024-05-01T12:30:00-99:00", out_of_range},
        {"2024-05-01T12:30:00+02:60", out_of_range},
        {"+262144-01-01T00:00:00Z", out_of_range},
        {"-262144-12-31T00:00:00Z", out_of_range},
        {"+99999999999999999999999-01-01T00:00:00Z", out_of_range},
        // The range is that of the instant in UTC.
        {"+262143-12-31T23:59:59-00:01", out_of_range},
        {"-262143-01-01T00:00:00+00:01", out_of_range},
        {"2024-02-30T00:00:00Z", impossible},
        {"2023-02-29T00:00:00Z", impossible},
        {"2024-04-31T00:00:00Z", impossible},
        {"1900-02-29T00:00:00Z", impossible},
    };
    for (auto const& c : cases) {
        auto t = parse_rfc3339(c.text);
        // The message may use `*t` because it is only evaluated when the assertion fails, that is,
        // when a value was read.
        ASSERT_FALSE(t) << c.text << " read as " << format_rfc3339(*t);
        EXPECT_EQ(t.error(), c.reason) << c.text;
    }
}

TEST(Timestamp, WrittenForms) {
    struct Case {
        Timestamp t;
        std::string_view text;
    };
    // The pair is seconds since 1970 and nanoseconds within that second. Seconds may be negative:
    // -1 is the last second of 1969. A leap second is kept as the second before it with a full
    // 1'000'000'000 added to the nanoseconds, so 1'483'228'799 with that value is written as
    // 23:59:60 and not as midnight. The fraction is padded to three, six or nine digits:
    // 120'000'000 gives `.120` and 1'000 gives `.000001`.
    Case const cases[] = {
        {{0, 0}, "1970-01-01T00:00:00Z"},
        {{0, 500'000'000}, "1970-01-01T00:00:00.500Z"},
        {{0, 120'000'000}, "1970-01-01T00:00:00.120Z"},
        {{0, 1'000}, "1970-01-01T00:00:00.000001Z"},
        {{0, 1}, "1970-01-01T00:00:00.000000001Z"},
        {{0, 999'999'999}, "1970-01-01T00:00:00.999999999Z"},
        {{-1, 0}, "1969-12-31T23:59:59Z"},
        {{-86'400, 0}, "1969-12-31T00:00:00Z"},
        {{1'714'566'600, 0}, "2024-05-01T12:30:00Z"},
        {{253'402'300'799, 0}, "9999-12-31T23:59:59Z"},
        {{253'402'300'800, 0}, "+10000-01-01T00:00:00Z"},
        {{-62'167'219'200, 0}, "0000-01-01T00:00:00Z"},
        {{-62'167'219'201, 0}, "-0001-12-31T23:59:59Z"},
        {{1'483'228'799, 1'000'000'000}, "2016-12-31T23:59:60Z"},
    };
    // Both directions are checked, so the written form has to lead back to the same pair, the leap
    // second included.
    for (auto const& c : cases) {
        EXPECT_EQ(format_rfc3339(c.t), c.text);
        EXPECT_EQ(parse_rfc3339(c.text), c.t) << c.text;
    }
    EXPECT_EQ(json::to_json(Timestamp{0, 500'000'000}), "\"1970-01-01T00:00:00.500Z\"");
}

TEST(Timestamp, ReadFromJson) {
    EXPECT_EQ(json::parse<Timestamp>(R"("2024-05-01T14:30:00+02:00")").value(),
              (Timestamp{1'714'566'600, 0}));
    // The text lacks an offset. The reason is that of the parser, with the column of the closing
    // quote added: 19 characters and two quotes make 21.
    auto text = json::parse<Timestamp>(R"("2024-05-01T12:30:00")");
    ASSERT_FALSE(text);
    EXPECT_EQ(text.error().to_string(), "premature end of input at line 1 column 21");
    // A value that is not a string is refused before date parsing starts, and an error from a tree
    // carries no position.
    auto tree = json::read_tree<Timestamp>(json::parse_value("true").value());
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.error().to_string(),
              "invalid type: boolean `true`, expected an RFC 3339 formatted date and time string");
}

} // namespace
