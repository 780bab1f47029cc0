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

// Whether a session of that (negotiated) version opens each event stream
// with a priming event: an id and a retry hint, and empty data. Clients of
// 2025-11-25 and later expect it; earlier ones take the data of every event
// for a JSON-RPC message.
bool primes_event_streams(std::string_view version);

// Whether a session of that version takes a JSON-RPC batch (an array of
// messages) in one POST: 2025-03-26 alone, the one revision whose transport
// requires it.
bool takes_batches(std::string_view version);

} // namespace storvane::mcp
