/*
 * Appends JSON scalars to the caller's string and leaves what it already holds in place. Strings
 * are copied in runs between escapes, integers pass through a small stack buffer, and the text of
 * a finite floating point number comes from format_float().
 */
#include "json/Writer.h"

#include <charconv>
#include <cmath>

#include "json/ErrorText.h"

namespace storvane::json {

void write_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // Start of the bytes not yet copied. For a"b the quote at 1 flushes one byte and sets run to
    // 2; the append after the loop copies the b.
    std::size_t run = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        auto c = static_cast<unsigned char>(text[k]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text.data() + run, k - run);
        run = k + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
    }
    out.append(text.data() + run, text.size() - run);
    out += '"';
}

void write_i64(std::string& out, std::int64_t value) {
    // The longest value, the minimum with its sign, takes 20 characters, so to_chars cannot run
    // out of room.
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void write_u64(std::string& out, std::uint64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, end);
}

void write_bool(std::string& out, bool value) {
    out += value ? "true" : "false";
}

void write_null(std::string& out) {
    out += "null";
}

void write_double(std::string& out, double value) {
    if (!std::isfinite(value)) {
        write_null(out);
        return;
    }
    out += format_float(value);
}

} // namespace storvane::json
