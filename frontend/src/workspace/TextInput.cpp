#include "workspace/TextInput.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace storvane::workspace {

namespace {

// The length of the white-space character that starts at `at`, or 0.
std::size_t space_at(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    unsigned const c = byte(at);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d)) return 1;
    if (c == 0xc2 && (byte(at + 1) == 0x85 || byte(at + 1) == 0xa0)) return 2;
    if (c == 0xe1 && byte(at + 1) == 0x9a && byte(at + 2) == 0x80) return 3; // U+1680
    if (c == 0xe2 && byte(at + 1) == 0x80) {
        unsigned const d = byte(at + 2);
        if ((d >= 0x80 && d <= 0x8a) || d == 0xa8 || d == 0xa9 || d == 0xaf)
            return 3; // U+2000-200A, 2028, 2029, 202F
    }
    if (c == 0xe2 && byte(at + 1) == 0x81 && byte(at + 2) == 0x9f) return 3; // U+205F
    if (c == 0xe3 && byte(at + 1) == 0x80 && byte(at + 2) == 0x80) return 3; // U+3000
    return 0;
}

// The length of the white-space character that ends at `end`, or 0.
std::size_t space_before(std::string_view text, std::size_t end) {
    for (std::size_t length = 1; length <= 3 && length <= end; ++length)
        if (space_at(text, end - length) == length) return length;
    return 0;
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        auto length = space_at(text, begin);
        if (length == 0) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        auto length = space_before(text, end);
        if (length == 0) break;
        end -= length;
    }
    return text.substr(begin, end - begin);
}

bool read_decimal(std::string_view text, double& value) {
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return false;
    }
    auto const* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && stop == end;
}

std::uint16_t percent_input_to_bps(std::string_view text) {
    double percent = 0;
    if (!read_decimal(text, percent) || std::isnan(percent)) return 0;
    percent = std::clamp(percent, 0.0, 100.0);
    return static_cast<std::uint16_t>(std::round(percent * 100));
}

} // namespace storvane::workspace
