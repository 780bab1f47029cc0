#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace storvane::updater {

// The SHA-256 digest of `bytes` as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view bytes);

// The SHA-256 digest of the file at `path`, read in pieces, as 64
// lower-case hexadecimal digits; none when the file cannot be read whole.
std::optional<std::string> file_sha256_hex(std::filesystem::path const& path);

// Exactly 64 ASCII hexadecimal digits, in either case.
bool is_sha256_hex(std::string_view text);

// Whether two digests are the same, ignoring ASCII case.
bool same_digest(std::string_view a, std::string_view b);

} // namespace storvane::updater
