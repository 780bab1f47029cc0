/*
 * Tests each byte as unsigned, so bytes from 128 up pass, as does an empty value.
 */
#include "http/HeaderValue.h"

#include <algorithm>

namespace storvane::http {

bool is_valid_header_value(std::string_view value) {
    return std::ranges::none_of(value, [](unsigned char c) { return (c < 32 && c != '\t') || c == 127; });
}

} // namespace storvane::http
