/*
 * Takes a URL apart into the fields of Url and puts the host and port together again for headers
 * and messages. parse_url works from left to right, scheme, authority, then target, and returns at
 * the first part that is wrong. The host is stored without brackets, so the address checks can
 * read it directly and the two writers add brackets back for IPv6.
 */
#include "http/Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <arpa/inet.h>

namespace storvane::http {

namespace {

// std::tolower is undefined for negative values, hence the unsigned char.
std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::uint16_t default_port(std::string_view scheme) {
    return scheme == "https" || scheme == "wss" ? 443 : 80;
}

bool is_ipv6(std::string const& host) {
    in6_addr address;
    return inet_pton(AF_INET6, host.c_str(), &address) == 1;
}

bool is_ipv4(std::string const& host) {
    in_addr address;
    return inet_pton(AF_INET, host.c_str(), &address) == 1;
}

// Letters, digits and the few marks a host name or an IPv4 address uses.
bool is_host_name(std::string_view host) {
    // all_of is true for an empty range, so emptiness needs its own test.
    return !host.empty() && std::ranges::all_of(host, [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '.' || c == '_';
    });
}

// Anything a request line cannot carry as it stands.
bool is_target_byte(unsigned char c) {
    // Refuses spaces, control characters, DEL and all bytes from 0x80 up, so a line break cannot
    // split the request line.
    return c > 0x20 && c < 0x7f && c != '#';
}

// The host as it stands in a URL: an IPv6 address in brackets.
std::string host_in_url(std::string const& host) {
    std::string out;
    if (!is_ipv6(host)) return host;
    out.reserve(host.size() + 2);
    out += '[';
    out += host;
    out += ']';
    return out;
}

std::unexpected<Error> invalid(std::string_view why) {
    return fail(ErrorKind::invalid_request, std::string("invalid URL: ").append(why));
}

} // namespace

bool Url::host_is_address() const {
    return is_ipv4(host) || is_ipv6(host);
}

std::string Url::host_header() const {
    std::string out = host_in_url(host);
    // Compared with the default of this URL's own scheme: 443 is left out for https but written
    // for http, as "example.com:443".
    if (port != default_port(scheme)) {
        out += ':';
        out += std::to_string(port);
    }
    return out;
}

// Unlike host_header, the port is written even when it is the default: "[::1]:443".
std::string Url::authority() const {
    std::string out = host_in_url(host);
    out += ':';
    out += std::to_string(port);
    return out;
}

Result<Url> parse_url(std::string_view text) {
    auto const scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) return invalid("the scheme is missing");
    Url url;
    url.scheme = lower(text.substr(0, scheme_end));
    if (url.scheme != "http" && url.scheme != "https" && url.scheme != "ws" && url.scheme != "wss")
        return invalid("the scheme must be http, https, ws or wss");
    auto rest = text.substr(scheme_end + 3);

    auto const authority_end = rest.find_first_of("/?#");
    auto authority = rest.substr(0, authority_end);
    auto const target =
        authority_end == std::string_view::npos ? std::string_view{} : rest.substr(authority_end);
    // Only the authority is searched, so an @ in the path or query is allowed.
    if (authority.find('@') != std::string_view::npos) return invalid("user information is not supported");

    std::string_view port_text;
    if (authority.starts_with('[')) {
        auto const close = authority.find(']');
        if (close == std::string_view::npos) return invalid("unclosed IPv6 address");
        // For "[::1]:8443", close is 4: the host is the 3 characters from index 1, "::1", and
        // ":8443" is left for the port.
        url.host = std::string(authority.substr(1, close - 1));
        if (!is_ipv6(url.host)) return invalid("malformed IPv6 address");
        auto const after = authority.substr(close + 1);
        if (!after.empty()) {
            if (!after.starts_with(':')) return invalid("unexpected text after the IPv6 address");
            port_text = after.substr(1);
        }
    } else {
        // The first colon ends the host, so an IPv6 address without brackets is refused: "::1"
        // leaves an empty host, and "fe80::1" leaves ":1" as the port.
        auto const colon = authority.find(':');
        url.host = lower(authority.substr(0, colon));
        if (colon != std::string_view::npos) port_text = authority.substr(colon + 1);
        if (!is_host_name(url.host)) return invalid("the host is missing or malformed");
    }

    url.port = default_port(url.scheme);
    if (!port_text.empty()) {
        unsigned value = 0;
        auto const [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), value);
        // from_chars stops at the first non-digit, so "80x" parses as 80 and only the test of end
        // refuses it. 65536 fits in value and is caught by the range, before the cast could wrap
        // it to 0.
        if (ec != std::errc{} || end != port_text.data() + port_text.size() || value == 0 || value > 65535)
            return invalid("the port is malformed");
        url.port = static_cast<std::uint16_t>(value);
    }

    // is_target_byte would refuse the # as well; testing it first gives the clearer message.
    if (target.find('#') != std::string_view::npos) return invalid("a fragment is not supported");
    if (!std::ranges::all_of(target, is_target_byte))
        return invalid("the path holds a character that must be percent-encoded");
    url.target = target;
    // A request line needs a path: an empty target becomes "/", and "?q=1" becomes "/?q=1".
    if (target.empty() || target.front() == '?') url.target.insert(url.target.begin(), '/');
    return url;
}

} // namespace storvane::http
