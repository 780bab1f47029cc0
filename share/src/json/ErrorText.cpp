/*
 * Builds the wording of JSON read errors from plain values and strings, with no state kept between
 * calls. A Found says what a reader met; describe turns it into words, using format_float for
 * doubles and append_debug_string for text, and invalid_type and invalid_value wrap those words in
 * a full message. The other error builders join keys, names or counts directly. Each error is
 * built from its message alone, so the position has to be added by the caller, for which Cursor
 * declares fix.
 */
#include "json/ErrorText.h"

#include <charconv>
#include <cmath>

namespace storvane::json {

namespace {

void append_hex_escape(std::string& out, unsigned code) {
    static constexpr char hex[] = "0123456789abcdef";
    out += "\\u{";
    if (code >= 0x10) out += hex[code >> 4];
    out += hex[code & 0xf];
    out += '}';
}

// The text between double quotes, with the quotation mark, the backslash and
// the control characters escaped so that the message stays on one line:
// \t \r \n \0 by name, the other C0 and C1 controls and DEL as \u{..}.
void append_debug_string(std::string& out, std::string_view text) {
    out += '"';
    for (std::size_t k = 0; k < text.size(); ++k) {
        auto c = static_cast<unsigned char>(text[k]);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\n':
            out += "\\n";
            break;
        case 0:
            out += "\\0";
            break;
        default:
            if (c < 0x20 || c == 0x7f) {
                append_hex_escape(out, c);
            } else if (c == 0xc2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) < 0xa0 &&
                       static_cast<unsigned char>(text[k + 1]) >= 0x80) {
                append_hex_escape(out, static_cast<unsigned char>(text[k + 1]));
                ++k;
            } else {
                // Bytes of other multibyte characters pass through one by one and in order, which
                // leaves the characters whole.
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
}

} // namespace

std::string format_float(double value) {
    if (std::isnan(value)) return "NaN";
    // Infinity must leave here, since its text has no 'e' for the digit splitting below to find.
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return std::signbit(value) ? "-0.0" : "0.0";

    // Shortest round-trip digits in scientific form: d[.ddd]e[-]x.
    char buffer[64];
    // The longest shortest-form double takes 24 characters, so the buffer cannot run out.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));

    std::string out;
    std::size_t pos = 0;
    if (sci[0] == '-') {
        out += '-';
        pos = 1;
    }
    auto e_at = sci.find('e');
    std::string digits;
    for (std::size_t k = pos; k < e_at; ++k)
        if (sci[k] != '.') digits += sci[k];
    int exponent = 0;
    // from_chars accepts a minus sign but no plus, so a '+' after the 'e' is stepped over.
    std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);

    // Decimal exponent of the position after the first digit, as in 10^kk.
    int const length = static_cast<int>(digits.size());
    // The value equals 0.digits times 10^kk, so a positive kk is the number of digits before the
    // decimal point.
    int const kk = exponent + 1;
    if (kk > 0 && kk <= 16) {
        // Zeros fill the places up to the point: 100 has digits "1" and kk 3, giving "100.0". With
        // more digits than kk the point falls inside them: "125" with kk 2 gives "12.5".
        if (length <= kk) {
            out += digits;
            out.append(static_cast<std::size_t>(kk - length), '0');
            out += ".0";
        } else {
            out.append(digits, 0, static_cast<std::size_t>(kk));
            out += '.';
            out.append(digits, static_cast<std::size_t>(kk));
        }
    } else if (kk > -5 && kk <= 0) {
        // Here -kk zeros follow the point: 1.5e-4 has kk -3 and gives "0.00015". The smallest
        // power of ten written this way is 1e-5.
        out += "0.";
        out.append(static_cast<std::size_t>(-kk), '0');
        out += digits;
    } else {
        out += digits[0];
        if (length > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'e';
        // kk - 1 is the parsed exponent again, now without plus sign or padding: "1.5e-07" becomes
        // "1.5e-7".
        out += std::to_string(kk - 1);
    }
    return out;
}

// Reads only the member that belongs to the kind, so the others may keep their defaults.
std::string describe(Found const& found) {
    switch (found.kind) {
    case Found::Kind::null:
        return "null";
    case Found::Kind::boolean:
        return found.boolean ? "boolean `true`" : "boolean `false`";
    case Found::Kind::unsigned_integer:
        return "integer `" + std::to_string(found.u) + "`";
    case Found::Kind::signed_integer:
        return "integer `" + std::to_string(found.i) + "`";
    case Found::Kind::floating:
        return "floating point `" + format_float(found.f) + "`";
    case Found::Kind::string: {
        std::string out = "string ";
        append_debug_string(out, found.text);
        return out;
    }
    case Found::Kind::sequence:
        return "sequence";
    case Found::Kind::map:
        return "map";
    }
    return {};
}

JsonReadError missing_field(std::string_view key) {
    return {"missing field `" + std::string(key) + "`"};
}

JsonReadError duplicate_field(std::string_view key) {
    return {"duplicate field `" + std::string(key) + "`"};
}

JsonReadError unknown_variant(std::string_view text, std::span<std::string_view const> expected) {
    std::string message = "unknown variant `";
    message += text;
    message += "`, expected ";
    auto quoted = [&](std::string_view name) {
        message += '`';
        message += name;
        message += '`';
    };
    if (expected.empty()) {
        // Assigns rather than appends, dropping the "expected" opening already built above.
        message = "unknown variant `" + std::string(text) + "`, there are no variants";
    } else if (expected.size() == 1) {
        quoted(expected[0]);
    } else if (expected.size() == 2) {
        quoted(expected[0]);
        message += " or ";
        quoted(expected[1]);
    } else {
        // Three names give "expected one of `a`, `b`, `c`", with no "or" before the last.
        message += "one of ";
        for (std::size_t k = 0; k < expected.size(); ++k) {
            if (k) message += ", ";
            quoted(expected[k]);
        }
    }
    return {std::move(message)};
}

JsonReadError invalid_type(Found const& found, std::string_view expected) {
    return {"invalid type: " + describe(found) + ", expected " + std::string(expected)};
}

JsonReadError invalid_value(Found const& found, std::string_view expected) {
    return {"invalid value: " + describe(found) + ", expected " + std::string(expected)};
}

JsonReadError invalid_length(std::size_t count, std::string_view expected) {
    return {"invalid length " + std::to_string(count) + ", expected " + std::string(expected)};
}

// The result fits as the expected text of invalid_length: a count of 1 with "struct Money" and 2
// gives "invalid length 1, expected struct Money with 2 elements". Zero takes the plural.
std::string with_elements(std::string_view expecting, std::size_t count) {
    std::string out(expecting);
    out += count == 1 ? " with 1 element" : " with " + std::to_string(count) + " elements";
    return out;
}

std::string elements_in_sequence(std::size_t count) {
    return count == 1 ? "1 element in sequence" : std::to_string(count) + " elements in sequence";
}

} // namespace storvane::json
