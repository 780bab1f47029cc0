/*
 * Turns proxy environment variables into a configuration and decides for each URL whether a proxy
 * applies. `from_environment` picks the first usable name of each group, parses its value and
 * splits the bypass list into normalised entries. A parse error is stored, not returned, and comes
 * out of `proxy_for` when a request would need that setting. The host rules depend on the
 * normalised form of the entries, so parsing and matching must change together.
 */
#include "http/Proxy.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <boost/asio/ip/address.hpp>
#include <boost/url/pct_string_view.hpp>

#include "http/Base64.h"

namespace storvane::http {

namespace {

namespace ip = boost::asio::ip;

// Where no port is given, curl's default for HTTP proxies.
constexpr std::uint16_t default_proxy_port = 1080;

// The order is the precedence: the shared all_proxy names come last, so they apply only when the
// specific ones are unset or blank.
constexpr std::array<std::string_view, 4> secure_names = {"https_proxy", "HTTPS_PROXY", "all_proxy",
                                                          "ALL_PROXY"};
constexpr std::array<std::string_view, 4> plain_names = {"http_proxy", "HTTP_PROXY", "all_proxy",
                                                         "ALL_PROXY"};
constexpr std::array<std::string_view, 2> bypass_names = {"no_proxy", "NO_PROXY"};

std::string_view trimmed(std::string_view text) {
    // The unsigned parameter matters: passing a negative char to isspace is undefined behaviour.
    auto const blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

struct Found {
    std::string_view name;
    std::string value;
};

// The first of the variables that is set to something.
template <std::size_t N>
std::optional<Found> first_set(EnvironmentLookup const& environment,
                               std::array<std::string_view, N> const& names) {
    for (auto const name : names) {
        auto value = environment(name);
        // A blank value does not end the search: with https_proxy set to spaces, HTTPS_PROXY is
        // tried next.
        if (value && !trimmed(*value).empty()) return Found{name, std::string(trimmed(*value))};
    }
    return std::nullopt;
}

std::unexpected<Error> unusable(std::string_view name, std::string_view why) {
    return fail(ErrorKind::proxy, std::string("the proxy setting ").append(name).append(" ").append(why));
}

// None when an escape is malformed.
std::optional<std::string> percent_decoded(std::string_view text) {
    // The check rejects a broken escape such as "%4" before decoding; "a%40b" becomes "a@b".
    auto const encoded = boost::urls::make_pct_string_view(text);
    if (!encoded) return std::nullopt;
    return encoded->decode();
}

std::string basic_authorization(std::string const& user, std::string const& password) {
    return "Basic " + to_base64(user + ":" + password);
}

// [scheme://][user[:password]@]host[:port][/...]; the messages name the
// setting and never quote its value, which may hold a password.
Result<Proxy> parse_proxy(Found const& setting) {
    std::string_view rest = setting.value;
    std::string scheme = "http";
    if (auto const end = rest.find("://"); end != std::string_view::npos) {
        scheme = lower(rest.substr(0, end));
        rest.remove_prefix(end + 3);
    }
    // The prefix covers variants such as socks4 and socks5h, and is tested first so that they get
    // a more helpful message than other schemes.
    if (scheme.starts_with("socks"))
        return unusable(setting.name,
                        "names a SOCKS proxy, which is not supported: set an HTTP proxy (http://host:port)");
    if (scheme != "http") return unusable(setting.name, "must be an http:// URL");

    // Path, query and fragment are dropped, so a raw '/', '?' or '#' in a password must be
    // percent-encoded.
    auto authority = rest.substr(0, rest.find_first_of("/?#"));
    Proxy proxy;
    // The last '@' ends the credentials and the first ':' inside them ends the user name:
    // "me:a@b@proxy:3128" gives user "me", password "a@b" and leaves "proxy:3128". Without a colon
    // the password is empty.
    if (auto const at = authority.rfind('@'); at != std::string_view::npos) {
        auto const user_information = authority.substr(0, at);
        auto const colon = user_information.find(':');
        auto user = percent_decoded(user_information.substr(0, colon));
        auto password = percent_decoded(colon == std::string_view::npos ? std::string_view{}
                                                                        : user_information.substr(colon + 1));
        if (!user || !password)
            return unusable(setting.name, "is not a valid proxy URL: its user name or password is malformed");
        proxy.authorization = basic_authorization(*user, *password);
        authority.remove_prefix(at + 1);
    }

    // The credentials have been cut off by now, which keeps them out of `proxy.url`.
    auto url = parse_url("http://" + std::string(authority) + "/");
    if (!url) {
        std::string_view why = url.error().message;
        // 13 is the length of "invalid URL: ", which would repeat what the new message says.
        if (why.starts_with("invalid URL: ")) why.remove_prefix(13);
        return unusable(setting.name, std::string("is not a valid proxy URL: ").append(why));
    }
    // The text is searched because the parsed port cannot show whether it was written out:
    // "proxy:80" keeps 80 while "proxy" gets 1080. For "[::1]:3128" only a colon after the bracket
    // counts.
    auto const port_separator = authority.starts_with('[') ? authority.find("]:") : authority.find(':');
    if (port_separator == std::string_view::npos) url->port = default_proxy_port;
    proxy.url = std::move(*url);
    return proxy;
}

template <std::size_t N>
std::optional<Result<Proxy>> read_setting(EnvironmentLookup const& environment,
                                          std::array<std::string_view, N> const& names) {
    auto found = first_set(environment, names);
    if (!found) return std::nullopt;
    return parse_proxy(*found);
}

std::optional<ip::address> address_of(std::string const& host) {
    boost::system::error_code ec;
    auto const address = ip::make_address(host, ec);
    if (ec) return std::nullopt;
    return address;
}

bool is_loopback(std::string const& host) {
    if (host == "localhost" || host.ends_with(".localhost")) return true;
    auto const address = address_of(host);
    if (!address) return false;
    if (address->is_v6() && address->to_v6().is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, address->to_v6()).is_loopback();
    return address->is_loopback();
}

// An address matches the same address only; a name matches itself and the
// names below it ("example.com" covers "www.example.com", not
// "myexample.com").
bool matches(std::string const& host, std::string const& entry) {
    auto const host_address = address_of(host);
    auto const entry_address = address_of(entry);
    if (host_address || entry_address)
        return host_address && entry_address && *host_address == *entry_address;
    // The comparison is exact and entries are in lower case, so the host must be too.
    if (host == entry) return true;
    return host.size() > entry.size() && host.ends_with(entry) && host[host.size() - entry.size() - 1] == '.';
}

} // namespace

ProxyConfiguration ProxyConfiguration::from_environment(EnvironmentLookup const& environment) {
    ProxyConfiguration configuration;
    configuration.secure_ = read_setting(environment, secure_names);
    configuration.plain_ = read_setting(environment, plain_names);
    auto const bypass = first_set(environment, bypass_names);
    if (!bypass) return configuration;

    std::string_view list = bypass->value;
    while (!list.empty()) {
        // "a.com, b.com" yields "a.com", an empty piece between comma and space, and "b.com";
        // empty pieces are dropped below.
        auto const end = list.find_first_of(", \t");
        auto entry = lower(trimmed(list.substr(0, end)));
        // At the last entry `end` is npos, and npos + 1 would wrap to 0 and loop forever.
        list.remove_prefix(end == std::string_view::npos ? list.size() : end + 1);
        if (entry == "*") configuration.bypass_all_ = true;
        if (entry.size() > 2 && entry.front() == '[' && entry.back() == ']')
            entry = entry.substr(1, entry.size() - 2);
        // A lone "." becomes empty here and is dropped.
        if (entry.starts_with('.')) entry.erase(0, 1);
        if (!entry.empty() && entry != "*") configuration.bypass_.push_back(std::move(entry));
    }
    return configuration;
}

bool ProxyConfiguration::bypassed(std::string const& host) const {
    return bypass_all_ || is_loopback(host) ||
           std::ranges::any_of(bypass_, [&host](std::string const& entry) { return matches(host, entry); });
}

Result<std::optional<Proxy>> ProxyConfiguration::proxy_for(Url const& url) const {
    auto const& setting = url.is_secure() ? secure_ : plain_;
    // The bypass is checked before the stored error, so a malformed setting does not fail requests
    // to hosts that are reached directly.
    if (!setting || bypassed(url.host)) return std::nullopt;
    if (!*setting) return std::unexpected(setting->error());
    return **setting;
}

} // namespace storvane::http
