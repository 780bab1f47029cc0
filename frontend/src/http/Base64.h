#pragma once

// Base64 with padding (RFC 4648 section 4), as HTTP Basic credentials and
// the sealed session token are written.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace storvane::http {

std::string to_base64(std::span<unsigned char const> bytes);
std::string to_base64(std::string_view text);

// Nothing for text that is not whole, padded Base64.
std::optional<std::vector<unsigned char>> from_base64(std::string_view text);

} // namespace storvane::http
