#pragma once

#include <compare>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace storvane::time {

// An instant in UTC with nanosecond precision. Seconds count from
// 1970-01-01T00:00:00Z in 64 bits, which covers every year the reader
// accepts. A leap second is second 59 with nanos of 1e9 or more, so it
// orders right and is written back as second 60.
struct Timestamp {
    std::int64_t seconds = 0;
    std::uint32_t nanos = 0;

    friend auto operator<=>(Timestamp const&, Timestamp const&) = default;
};

// Reads an RFC 3339 date and time with its offset and converts it to UTC.
// The grammar is lenient in the ways the service's peers are: "T", "t" or a
// blank between date and time; one or two digits for month, day and time,
// up to four for the year or more after a sign; "Z", "z", "UTC" or a signed
// offset below 24 hours; white space before numbers, separators and the
// offset and after the whole. A refusal gives one of the fixed reasons
// ("input is out of range", "premature end of input", ...); fields are
// judged for their range once the whole text has been read.
std::expected<Timestamp, std::string> parse_rfc3339(std::string_view text);

// YYYY-MM-DDTHH:MM:SS[.fff|.ffffff|.fffffffff]Z; the fraction only when not
// zero, with the fewest of 3, 6 or 9 digits that hold it. A year outside
// 0..9999 gets its sign and at least four digits.
void write_rfc3339(std::string& out, Timestamp t);
std::string format_rfc3339(Timestamp t);

// Civil date of a day count from 1970-01-01 and back.
struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
CivilDate civil_from_days(std::int64_t days);

} // namespace storvane::time
