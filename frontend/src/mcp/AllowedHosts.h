#pragma once

#include <optional>
#include <string_view>

// The local agent server acts with the merchant's session, so it must answer
// programs on this machine and nothing a web page can send. A page that
// rebinds its own domain name to 127.0.0.1 still names that domain in Host,
// and a browser names the page's origin in Origin: both are checked.
namespace storvane::mcp {

// Whether a Host header names this machine's loopback: localhost, 127.0.0.1
// or [::1], in any letter case, with or without a port.
bool is_allowed_host(std::string_view host);

// Whether a request may go on, given its Origin header (absent for the
// programs the server is for): an origin is accepted only when it is an
// http or https origin on one of the allowed hosts.
bool is_allowed_origin(std::optional<std::string_view> origin);

} // namespace storvane::mcp
