#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace storvane::http {

enum class Method : std::uint8_t { get, post, delete_ };

// Reply bodies larger than this are refused unless a request sets its own
// limit; no reply of the service comes near it.
inline constexpr std::uint64_t default_body_limit = 64ull * 1024 * 1024;

struct Request {
    Method method = Method::get;
    std::string url; // absolute http or https URL
    // Sent as "Authorization: Bearer <token>" when present.
    std::optional<std::string> bearer_token;
    // Sent with "Content-Type: application/json" when present.
    std::optional<std::string> json_body;
    // The most bytes of reply body accepted, inclusive: in memory for
    // `Client::send`, in the file for `Client::download`.
    std::uint64_t body_limit = default_body_limit;
};

} // namespace storvane::http
