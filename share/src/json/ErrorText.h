#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "json/JsonReadError.h"

namespace storvane::json {

// What a reader found where it expected something else; the words of the
// invalid-type and invalid-value errors.
struct Found {
    enum class Kind : std::uint8_t {
        null,
        boolean,
        unsigned_integer,
        signed_integer,
        floating,
        string,
        sequence,
        map
    };

    Kind kind = Kind::null;
    bool boolean = false;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;
    std::string_view text;

    static Found null() { return {}; }
    static Found of(bool b) { return {.kind = Kind::boolean, .boolean = b}; }
    static Found of_unsigned(std::uint64_t v) { return {.kind = Kind::unsigned_integer, .u = v}; }
    static Found of_signed(std::int64_t v) { return {.kind = Kind::signed_integer, .i = v}; }
    static Found of_float(double v) { return {.kind = Kind::floating, .f = v}; }
    static Found of_string(std::string_view s) { return {.kind = Kind::string, .text = s}; }
    static Found sequence() { return {.kind = Kind::sequence}; }
    static Found map() { return {.kind = Kind::map}; }
};

// "null", "boolean `true`", "integer `-1`", "floating point `2.5`",
// "string \"x\"", "sequence", "map".
std::string describe(Found const& found);

// The shortest decimal form of a double that reads back as the same number:
// "1.5", "100.0", "-0.0", "1e20", "1.5e-7".
std::string format_float(double value);

JsonReadError missing_field(std::string_view key);
JsonReadError duplicate_field(std::string_view key);
JsonReadError unknown_variant(std::string_view text, std::span<std::string_view const> expected);
JsonReadError invalid_type(Found const& found, std::string_view expected);
JsonReadError invalid_value(Found const& found, std::string_view expected);
JsonReadError invalid_length(std::size_t count, std::string_view expected);

// "struct Money with 2 elements", "struct variant E::V with 1 element".
std::string with_elements(std::string_view expecting, std::size_t count);
// "2 elements in sequence", "1 element in sequence".
std::string elements_in_sequence(std::size_t count);

} // namespace storvane::json
