#pragma once

#include <array>
#include <string_view>

namespace storvane::mcp {

// The protocol versions this server speaks, oldest first.
inline constexpr std::array<std::string_view, 5> supported_protocol_versions = {
    "2024-11-05", "2025-03-26", "2025-06-18", "2025-11-25", "2026-07-28"};

inline constexpr std::string_view default_protocol_version = "2025-11-25";

bool is_supported_protocol_version(std::string_view version);

// The version answered to a client that asks for `requested`: the same one
// when this server speaks it, the default otherwise.
std::string_view negotiate_protocol_version(std::string_view requested);

} // namespace storvane::mcp
