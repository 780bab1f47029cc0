#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "http/Error.h"

namespace storvane::http {

// An absolute http, https, ws or wss URL taken apart for a request.
struct Url {
    std::string scheme; // lower case
    std::string host;   // a name or an address, IPv6 without its brackets
    std::uint16_t port = 0;
    std::string target; // path and query, at least "/"

    bool is_secure() const { return scheme == "https" || scheme == "wss"; }
    bool host_is_address() const;
    // The value of the Host header: the host, bracketed when IPv6, with the
    // port when it is not the scheme's default.
    std::string host_header() const;
    // "host:port" for messages.
    std::string authority() const;
};

// Accepts scheme://host[:port][/path][?query]; user information and a
// fragment are refused, as are bytes that cannot stand in a request line.
Result<Url> parse_url(std::string_view text);

} // namespace storvane::http
