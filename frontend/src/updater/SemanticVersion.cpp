/*
 * Turns version text into its parts in one left-to-right pass, and ranks two such versions from
 * the most to the least significant part. The parsing helpers share a position that each moves
 * past what it has read, so they must be called in the order the text is written, and parsing
 * succeeds only if that position reaches the end. The comparison helpers build on each other, from
 * digit strings to single identifiers to whole lists.
 */
#include "updater/SemanticVersion.h"

#include <algorithm>
#include <charconv>

namespace storvane::updater {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// True for an empty string too, since there is no character to fail; the reader rejects empty
// identifiers before it asks.
bool is_numeric(std::string_view identifier) {
    return std::ranges::all_of(identifier, is_digit);
}

std::string describe(char c) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f)
        return "a non-printable byte";
    return std::string("'") + c + "'";
}

// Reads one of the three numbers at `pos`.
std::expected<std::uint64_t, std::string> read_number(std::string_view text, std::size_t& pos,
                                                      char const* what) {
    std::size_t const start = pos;
    while (pos < text.size() && is_digit(text[pos]))
        ++pos;
    if (pos == start) {
        if (pos == text.size())
            return std::unexpected(std::string("unexpected end of input while parsing ") + what);
        return std::unexpected("unexpected character " + describe(text[pos]) + " while parsing " + what);
    }
    if (pos - start > 1 && text[start] == '0')
        return std::unexpected(std::string("invalid leading zero in ") + what);
    std::uint64_t value = 0;
    auto const [end, ec] = std::from_chars(text.data() + start, text.data() + pos, value);
    // The range holds at least one digit and nothing but digits, so the conversion can fail only
    // by overflow: 18446744073709551615 passes, 18446744073709551616 does not.
    if (ec != std::errc{} || end != text.data() + pos)
        return std::unexpected(std::string("value of ") + what + " exceeds the largest 64-bit number");
    return value;
}

// Reads dot-separated identifiers up to `stop` (or the end).
std::expected<std::vector<std::string>, std::string> read_identifiers(std::string_view text, std::size_t& pos,
                                                                      char stop, bool pre_release) {
    char const* const what = pre_release ? "pre-release identifier" : "build metadata";
    std::vector<std::string> identifiers;
    for (;;) {
        std::size_t const start = pos;
        while (pos < text.size() && is_identifier_char(text[pos]))
            ++pos;
        std::string_view const identifier = text.substr(start, pos - start);
        // Catches "1.0.0-", "1.0.0-a..b" and a trailing dot alike, since after a dot the loop
        // comes back for another identifier.
        if (identifier.empty()) return std::unexpected(std::string("empty identifier segment in ") + what);
        // Build metadata may keep leading zeros, and so may an identifier with a letter: as a
        // pre-release "01" is refused, "01a" is not.
        if (pre_release && identifier.size() > 1 && identifier[0] == '0' && is_numeric(identifier))
            return std::unexpected(std::string("invalid leading zero in ") + what);
        identifiers.emplace_back(identifier);
        // The stop character is left unread for the caller, which uses it to see whether build
        // metadata follows.
        if (pos == text.size() || text[pos] == stop) return identifiers;
        if (text[pos] != '.')
            return std::unexpected("unexpected character " + describe(text[pos]) + " after " + what);
        ++pos;
    }
}

// Numeric identifiers by value, written without leading zeros.
std::strong_ordering compare_numbers(std::string_view a, std::string_view b) {
    // Zero becomes the empty string, which is shorter than every other stripped number and so
    // ranks lowest.
    auto const strip = [](std::string_view digits) {
        auto const first = digits.find_first_not_of('0');
        return first == std::string_view::npos ? std::string_view() : digits.substr(first);
    };
    auto const x = strip(a);
    auto const y = strip(b);
    // Comparing digits as text needs no integer type, so a long identifier cannot overflow.
    // Without leading zeros the longer one is larger: "10" beats "9" by length, "12" beats "10" by
    // text.
    if (auto by_length = x.size() <=> y.size(); by_length != 0) return by_length;
    return x.compare(y) <=> 0;
}

// Returns equal only for identical texts: "1" and "01" have the same value but differ in length,
// so "1" ranks first.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    bool const a_numeric = is_numeric(a);
    bool const b_numeric = is_numeric(b);
    if (a_numeric && b_numeric) {
        if (auto by_value = compare_numbers(a, b); by_value != 0) return by_value;
        // Equal values: fewer leading zeros first (pre-release numbers have none).
        return a.size() <=> b.size();
    }
    if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    return a.compare(b) <=> 0;
}

std::strong_ordering compare_lists(std::vector<std::string> const& a, std::vector<std::string> const& b) {
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        if (auto order = compare_identifier(a[k], b[k]); order != 0) return order;
    return a.size() <=> b.size();
}

} // namespace

std::expected<SemanticVersion, std::string> parse_semantic_version(std::string_view text) {
    if (text.empty()) return std::unexpected(std::string("empty string, expected a semantic version"));
    SemanticVersion version;
    std::size_t pos = 0;
    auto const dot = [&](char const* after) -> std::expected<void, std::string> {
        if (pos == text.size()) return std::unexpected(std::string("unexpected end of input after ") + after);
        if (text[pos] != '.')
            return std::unexpected("unexpected character " + describe(text[pos]) + " after " + after);
        ++pos;
        return {};
    };
    auto major = read_number(text, pos, "major version number");
    if (!major) return std::unexpected(std::move(major.error()));
    if (auto ok = dot("major version number"); !ok) return std::unexpected(std::move(ok.error()));
    auto minor = read_number(text, pos, "minor version number");
    if (!minor) return std::unexpected(std::move(minor.error()));
    if (auto ok = dot("minor version number"); !ok) return std::unexpected(std::move(ok.error()));
    auto patch = read_number(text, pos, "patch version number");
    if (!patch) return std::unexpected(std::move(patch.error()));
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;

    if (pos < text.size() && text[pos] == '-') {
        ++pos;
        auto pre = read_identifiers(text, pos, '+', true);
        if (!pre) return std::unexpected(std::move(pre.error()));
        version.pre_release = std::move(*pre);
    }
    if (pos < text.size() && text[pos] == '+') {
        ++pos;
        // Nothing may follow build metadata, so no printable stop character is given. A NUL byte
        // in the text would end the list here, and the check for leftover text below then refuses
        // it.
        auto build = read_identifiers(text, pos, '\0', false);
        if (!build) return std::unexpected(std::move(build.error()));
        version.build = std::move(*build);
    }
    if (pos != text.size())
        return std::unexpected("unexpected character " + describe(text[pos]) + " after patch version number");
    return version;
}

// Gives equal for exactly the pairs that operator== accepts, since no field is left out and
// identifiers tie only when identical.
std::strong_ordering compare_versions(SemanticVersion const& a, SemanticVersion const& b) {
    if (auto order = a.major <=> b.major; order != 0) return order;
    if (auto order = a.minor <=> b.minor; order != 0) return order;
    if (auto order = a.patch <=> b.patch; order != 0) return order;
    // A version without a pre-release orders after the same one with one.
    if (a.pre_release.empty() != b.pre_release.empty())
        return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
    if (auto order = compare_lists(a.pre_release, b.pre_release); order != 0) return order;
    return compare_lists(a.build, b.build);
}

} // namespace storvane::updater
