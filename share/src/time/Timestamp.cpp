/*
 * Reads RFC 3339 style text into seconds since 1970-01-01 UTC plus nanoseconds, and writes such an
 * instant back in UTC. Parsing runs a forward-only scanner over the fields, then checks their
 * ranges, then converts the date to a day count and takes off the offset. Writing goes the other
 * way, from day count to date. A leap second travels between the two as nanoseconds of
 * 1,000,000,000 or more.
 */
#include "time/Timestamp.h"

#include <algorithm>
#include <charconv>

namespace storvane::time {

namespace {

// The scanner passes these around as views of literals. They become owned strings only where
// parse_rfc3339() returns them.
constexpr std::string_view out_of_range = "input is out of range";
constexpr std::string_view impossible = "no possible date and time matching input";
constexpr std::string_view invalid = "input contains invalid characters";
constexpr std::string_view too_short = "premature end of input";
constexpr std::string_view too_long = "trailing input";

// The instants that are read lie within these years either way, judged in
// UTC, so that every instant read is written in a form that reads back.
constexpr std::int64_t max_year = 262'143;

// This holds for zero and negative years too, since the remainder of a multiple is 0 whatever the
// sign. 2000 and 0 are leap years, 1900 is not.
bool is_leap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 to 12, as it indexes the table; the parser checks the month before it calls this.
unsigned days_in_month(std::int64_t y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : days[m - 1];
}

using Step = std::expected<void, std::string_view>;

// A position in borrowed text that only moves forward. The two take functions leave it alone when
// they do not match, while number() and literal() may have moved past blanks or digits before they
// fail.
class Scanner {
  public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool at_end() const { return pos_ >= text_.size(); }
    std::size_t left() const { return text_.size() - pos_; }
    // Unchecked: callers first make sure through at_end() or left() that the byte exists.
    char peek(std::size_t ahead = 0) const { return text_[pos_ + ahead]; }
    void advance(std::size_t count = 1) { pos_ += count; }

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // The byte length of the white space character at the position, or 0.
    // White space is Unicode's, as the peers' date parser knows it.
    std::size_t space_length() const {
        std::string_view rest = text_.substr(pos_);
        if (rest.empty()) return 0;
        auto c = static_cast<unsigned char>(rest[0]);
        if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
        // Past the end this gives 0, which none of the sequences below contains, so a cut-off one
        // counts as no white space.
        auto byte = [&](std::size_t k) { return k < rest.size() ? static_cast<unsigned char>(rest[k]) : 0u; };
        if (c == 0xc2 && (byte(1) == 0x85 || byte(1) == 0xa0)) return 2; // U+0085, U+00A0
        if (c == 0xe1 && byte(1) == 0x9a && byte(2) == 0x80) return 3;   // U+1680
        if (c == 0xe2 && byte(1) == 0x80) {
            unsigned const last = byte(2);
            if ((last >= 0x80 && last <= 0x8a) || last == 0xa8 || last == 0xa9 || last == 0xaf)
                return 3; // U+2000..U+200A, U+2028, U+2029, U+202F
        }
        if (c == 0xe2 && byte(1) == 0x81 && byte(2) == 0x9f) return 3; // U+205F
        if (c == 0xe3 && byte(1) == 0x80 && byte(2) == 0x80) return 3; // U+3000
        return 0;
    }
    void skip_blanks() {
        while (std::size_t n = space_length())
            pos_ += n;
    }

    // White space, then between min and max digits: fewer is a premature
    // end at the end of the text and an invalid character elsewhere; a digit
    // beyond max is an invalid character where it stands. Values beyond
    // what a year can be stop growing, to be refused as out of range.
    std::expected<std::int64_t, std::string_view> number(std::size_t min, std::size_t max,
                                                         bool blanks = true) {
        if (blanks) skip_blanks();
        std::int64_t value = 0;
        std::size_t count = 0;
        while (!at_end() && is_digit(peek())) {
            if (count == max) return std::unexpected(invalid);
            // The cap also keeps the next multiplication by ten far inside 64 bits, however many
            // digits follow.
            value = std::min<std::int64_t>(value * 10 + (peek() - '0'), 1'000'000'000'000);
            ++pos_;
            ++count;
        }
        if (count < min) return std::unexpected(at_end() ? too_short : invalid);
        return value;
    }

    // White space, then the character c.
    Step literal(char c) {
        skip_blanks();
        if (at_end()) return std::unexpected(too_short);
        if (peek() != c) return std::unexpected(invalid);
        ++pos_;
        return {};
    }

    // Only letters of the text are raised to upper case, so s must be given in upper case.
    bool take_case_insensitive(std::string_view s) {
        if (left() < s.size()) return false;
        for (std::size_t k = 0; k < s.size(); ++k) {
            char c = text_[pos_ + k];
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (c != s[k]) return false;
        }
        pos_ += s.size();
        return true;
    }

    bool take(std::string_view s) {
        // substr() shortens the piece at the end of the text, so a cut-off match simply compares
        // unequal.
        if (text_.substr(pos_, s.size()) != s) return false;
        pos_ += s.size();
        return true;
    }

  private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// A statement expression, an extension of GCC and Clang: it yields the value, or returns the error
// as a string from the function around it.
#define TS_TRY(expr)                                                                                         \
    ({                                                                                                       \
        auto&& ts_r_ = (expr);                                                                               \
        if (!ts_r_) return std::unexpected(std::string(ts_r_.error()));                                      \
        *ts_r_;                                                                                              \
    })
#define TS_CHECK(expr)                                                                                       \
    do {                                                                                                     \
        auto&& ts_r_ = (expr);                                                                               \
        if (!ts_r_) return std::unexpected(std::string(ts_r_.error()));                                      \
    } while (false)

// The offset after the time: "Z" or "z", "UTC" in any case, or a sign ("+",
// "-" or U+2212 MINUS SIGN), two digits of hours, any run of ":" and white
// space, two digits of minutes. Gives the offset in seconds east of UTC.
std::expected<std::int64_t, std::string_view> read_offset(Scanner& s) {
    if (s.at_end()) return std::unexpected(too_short);
    if (s.take_case_insensitive("UTC")) return 0;
    if (s.peek() == 'Z' || s.peek() == 'z') {
        s.advance();
        return 0;
    }
    int sign;
    if (s.peek() == '+') {
        sign = 1;
        s.advance();
    } else if (s.peek() == '-') {
        sign = -1;
        s.advance();
    } else if (s.take("\xE2\x88\x92")) {
        sign = -1;
    } else {
        return std::unexpected(invalid);
    }
    if (s.left() < 2) return std::unexpected(too_short);
    if (!Scanner::is_digit(s.peek()) || !Scanner::is_digit(s.peek(1))) return std::unexpected(invalid);
    // Hours up to 99 pass here; the parser later refuses an offset of 24 hours or more in total.
    std::int64_t hours = (s.peek() - '0') * 10 + (s.peek(1) - '0');
    s.advance(2);
    while (!s.at_end()) {
        if (s.peek() == ':')
            s.advance();
        else if (std::size_t n = s.space_length())
            s.advance(n);
        else
            break;
    }
    if (s.left() < 2) return std::unexpected(too_short);
    if (!Scanner::is_digit(s.peek()) || !Scanner::is_digit(s.peek(1))) return std::unexpected(invalid);
    // Both digits are known by now, so 75 minutes is out of range and not an invalid character.
    if (s.peek() > '5') return std::unexpected(out_of_range);
    std::int64_t minutes = (s.peek() - '0') * 10 + (s.peek(1) - '0');
    s.advance(2);
    // +05:30 gives 18000 + 1800 = 19800, and -05:30 gives -19800.
    return sign * (hours * 3600 + minutes * 60);
}

} // namespace

// Days from 1970-01-01, negative before it. Years are counted from March, which puts the leap day
// last, so the month lengths before it follow one formula. For 1970-01-01 the year becomes 1969,
// era 4, yoe 369 and doy 306; doe is 135080, and 4 * 146097 + 135080 - 719468 = 0.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Rounds down for negative years, so yoe stays within 0 to 399: year -1 gives era -1 and yoe
    // 399.
    std::int64_t const era = (y >= 0 ? y : y - 399) / 400;
    auto const yoe = static_cast<unsigned>(y - era * 400);
    // Five months from March on have 153 days. May, two months after March, gives (153 * 2 + 2) /
    // 5 = 61, the days of March and April.
    unsigned const doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    unsigned const doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of days_from_civil(), through the same eras of 146097 days and years that begin in
// March. Day 0 gives doe 135080, yoe 369, doy 306 and mp 10, hence 1 January, and the year moves
// on from 1969 to 1970.
CivilDate civil_from_days(std::int64_t z) {
    z += 719468;
    std::int64_t const era = (z >= 0 ? z : z - 146096) / 146097;
    auto const doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. Without the last term the final day of an
    // era, 146096, would give year 400 instead of 399.
    unsigned const yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    std::int64_t const y = static_cast<std::int64_t>(yoe) + era * 400;
    unsigned const doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned const mp = (5 * doy + 2) / 153;
    unsigned const d = doy - (153 * mp + 2) / 5 + 1;
    unsigned const m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
}

// Syntax errors win over range errors, because the fields are compared with their limits only
// after the end of the text has been reached.
std::expected<Timestamp, std::string> parse_rfc3339(std::string_view text) {
    Scanner s(text);

    // Date. A year has one to four digits, or any number right after an
    // explicit sign.
    s.skip_blanks();
    if (s.at_end()) return std::unexpected(std::string(too_short));
    std::int64_t year;
    if (s.peek() == '+' || s.peek() == '-') {
        bool negative = s.peek() == '-';
        s.advance();
        // No limit on digits, and no blanks between sign and number. A huge year is capped by
        // number() and refused as out of range below.
        year = TS_TRY(s.number(1, std::size_t(-1), false));
        if (negative) year = -year;
    } else {
        year = TS_TRY(s.number(1, 4));
    }
    TS_CHECK(s.literal('-'));
    auto month = TS_TRY(s.number(1, 2));
    TS_CHECK(s.literal('-'));
    auto day = TS_TRY(s.number(1, 2));

    // One separator between date and time.
    if (s.at_end()) return std::unexpected(std::string(too_short));
    // Just these three bytes separate, but more blanks may follow, since number() skips them
    // before the hour.
    if (s.peek() != 'T' && s.peek() != 't' && s.peek() != ' ') return std::unexpected(std::string(invalid));
    s.advance();

    auto hour = TS_TRY(s.number(1, 2));
    TS_CHECK(s.literal(':'));
    auto minute = TS_TRY(s.number(1, 2));
    TS_CHECK(s.literal(':'));
    auto second = TS_TRY(s.number(1, 2));

    // Up to nine digits of a fraction are kept; further digits are read and
    // dropped.
    std::uint32_t nanos = 0;
    if (!s.at_end() && s.peek() == '.') {
        s.advance();
        int digits = 0;
        while (!s.at_end() && Scanner::is_digit(s.peek())) {
            if (digits < 9) {
                nanos = nanos * 10 + static_cast<std::uint32_t>(s.peek() - '0');
                ++digits;
            }
            s.advance();
        }
        if (digits == 0) return std::unexpected(std::string(s.at_end() ? too_short : invalid));
        // Scales a short fraction to nanoseconds: .5 leaves nanos 5 after one digit, and eight
        // more rounds make it 500,000,000.
        for (; digits < 9; ++digits)
            nanos *= 10;
    }

    s.skip_blanks();
    std::int64_t offset_seconds = TS_TRY(read_offset(s));
    s.skip_blanks();
    if (!s.at_end()) return std::unexpected(std::string(too_long));

    // The fields are judged once the whole text has been read.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60 ||
        offset_seconds <= -86400 || offset_seconds >= 86400)
        return std::unexpected(std::string(out_of_range));
    // One year beyond each limit passes for now, as the offset can bring it back:
    // +262144-01-01T00:30:00+01:00 is still in 262143 in UTC. Refusing the rest here keeps the
    // multiplication of days into seconds from overflowing.
    if (year > max_year + 1 || year < -max_year - 1) return std::unexpected(std::string(out_of_range));
    // Days above 31 were refused as out of range, so this catches dates such as 30 February. The
    // month must already be known to be valid.
    if (static_cast<unsigned>(day) > days_in_month(year, static_cast<unsigned>(month)))
        return std::unexpected(std::string(impossible));

    // Second 60 is a leap second: second 59 with a second's worth of nanos.
    if (second == 60) {
        // Seconds then equal those of second 59 and nanos reach at most 1,999,999,999, so the
        // instant sorts after second 59 and before the next minute.
        second = 59;
        nanos += 1'000'000'000;
    }
    std::int64_t days = days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // The offset is east of UTC, so it is subtracted: 01:00 at +01:00 is 00:00 UTC.
    std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offset_seconds;
    // Both bounds are inclusive: the first second of year -262143 and the last of year 262143.
    static std::int64_t const first = days_from_civil(-max_year, 1, 1) * 86400;
    static std::int64_t const last = days_from_civil(max_year + 1, 1, 1) * 86400 - 1;
    if (seconds < first || seconds > last) return std::unexpected(std::string(out_of_range));
    return Timestamp{seconds, nanos};
}

// The day count must round down before 1970, or the time of day would be negative. For -1 second,
// days is -(86400 / 86400) = -1 and in_day is 86399, which is 1969-12-31T23:59:59Z.
void write_rfc3339(std::string& out, Timestamp t) {
    std::int64_t days = t.seconds >= 0 ? t.seconds / 86400 : -((-t.seconds + 86399) / 86400);
    std::int64_t in_day = t.seconds - days * 86400;
    CivilDate date = civil_from_days(days);
    auto second = static_cast<unsigned>(in_day % 60);
    std::uint32_t nanos = t.nanos;
    // Undoes the parser's form of a leap second: 59 with an extra second's worth of nanos is
    // written as 60.
    if (nanos >= 1'000'000'000) {
        second += 1;
        nanos -= 1'000'000'000;
    }

    // Large enough for any seconds value: the year needs at most a sign and 12 digits, and the
    // rest 26 characters.
    char buffer[64];
    char* p = buffer;
    auto two = [&](unsigned v) {
        *p++ = static_cast<char>('0' + v / 10);
        *p++ = static_cast<char>('0' + v % 10);
    };
    // Without a sign the parser reads at most four digits of a year, so years outside 0 to 9999
    // get one: 12345 becomes +12345, and -5 becomes -0005.
    if (date.year >= 0 && date.year <= 9999) {
        auto y = static_cast<unsigned>(date.year);
        two(y / 100);
        two(y % 100);
    } else {
        *p++ = date.year < 0 ? '-' : '+';
        std::uint64_t magnitude =
            date.year < 0 ? static_cast<std::uint64_t>(-date.year) : static_cast<std::uint64_t>(date.year);
        char digits[24];
        auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude);
        for (auto pad = 4 - (end - digits); pad > 0; --pad)
            *p++ = '0';
        for (char* d = digits; d < end; ++d)
            *p++ = *d;
    }
    *p++ = '-';
    two(date.month);
    *p++ = '-';
    two(date.day);
    *p++ = 'T';
    two(static_cast<unsigned>(in_day / 3600));
    *p++ = ':';
    two(static_cast<unsigned>(in_day / 60 % 60));
    *p++ = ':';
    two(second);
    if (nanos != 0) {
        // The fraction has 3, 6 or 9 digits, the fewest that lose nothing: 500,000,000 gives .500,
        // and 1,500,000 gives .001500.
        int width = nanos % 1'000'000 == 0 ? 3 : nanos % 1'000 == 0 ? 6 : 9;
        std::uint32_t fraction = nanos;
        for (int k = width; k < 9; k += 3)
            fraction /= 1000;
        *p++ = '.';
        char digits[9];
        // Filled from the right, so leading zeros of the fraction are kept.
        for (int k = width - 1; k >= 0; --k) {
            digits[k] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        for (int k = 0; k < width; ++k)
            *p++ = digits[k];
    }
    *p++ = 'Z';
    // The text is complete before out is touched, and it is added in one append.
    out.append(buffer, p);
}

std::string format_rfc3339(Timestamp t) {
    std::string out;
    write_rfc3339(out, t);
    return out;
}

} // namespace storvane::time
