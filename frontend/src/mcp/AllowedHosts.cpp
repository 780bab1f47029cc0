#include "mcp/AllowedHosts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace storvane::mcp {

namespace {

constexpr std::array<std::string_view, 3> allowed_hosts = {"localhost", "127.0.0.1", "::1"};

bool equals_lower(std::string_view text, std::string_view lower) {
    return text.size() == lower.size() && std::ranges::equal(text, lower, [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
           });
}

bool is_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// The host of an authority ("host", "host:port", "[v6]", "[v6]:port"),
// without the brackets; none when the authority is malformed.
std::optional<std::string_view> host_of(std::string_view authority) {
    std::string_view host;
    std::string_view rest;
    if (authority.starts_with('[')) {
        auto const close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        rest = authority.substr(close + 1);
    } else {
        auto const colon = authority.find(':');
        host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
        // A second colon would be an IPv6 literal without its brackets.
        if (rest.find(':', 1) != std::string_view::npos) return std::nullopt;
    }
    if (!rest.empty() && !(rest.front() == ':' && is_port(rest.substr(1)))) return std::nullopt;
    return host;
}

} // namespace

bool is_allowed_host(std::string_view host) {
    auto const name = host_of(host);
    if (!name) return false;
    return std::ranges::any_of(allowed_hosts,
                               [&](std::string_view allowed) { return equals_lower(*name, allowed); });
}

bool is_allowed_origin(std::optional<std::string_view> origin) {
    if (!origin) return true;
    // "null" (a sandboxed frame, a file) and anything that is not an http
    // origin are refused with the rest.
    auto const separator = origin->find("://");
    if (separator == std::string_view::npos) return false;
    auto const scheme = origin->substr(0, separator);
    if (!equals_lower(scheme, "http") && !equals_lower(scheme, "https")) return false;
    return is_allowed_host(origin->substr(separator + 3));
}

} // namespace storvane::mcp
