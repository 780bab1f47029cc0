#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/Error.h"
#include "http/Url.h"

namespace storvane::http {

// The process environment as a function, so that tests can hand in a table
// of settings: the value of the variable, or none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// An HTTP proxy that requests go through.
struct Proxy {
    // http://host:port/ of the proxy itself; never carries credentials.
    Url url;
    // The whole value of the Proxy-Authorization header ("Basic ..."), when
    // the setting named a user. A secret: it goes into that header and
    // nowhere else.
    std::optional<std::string> authorization;
};

// The proxy settings of the process, read once as curl reads them:
// https_proxy for https and wss, http_proxy for http and ws, all_proxy for
// either when its own is not set; the lower-case name before the upper-case
// one, and an empty value counting as not set. no_proxy lists the hosts
// that are reached directly: names (which also cover their subdomains, with
// or without a leading dot), IP addresses, or `*` for every host. Loopback
// hosts are always reached directly. A copyable value; the default one
// reaches every host directly.
class ProxyConfiguration {
  public:
    ProxyConfiguration() = default;

    // Never fails: a setting that cannot be used (a SOCKS proxy, a malformed
    // URL) fails the requests that it would carry, with a text that names
    // the setting but never repeats its value.
    static ProxyConfiguration from_environment(EnvironmentLookup const& environment);

    // The proxy to reach the URL's host through; none to connect directly.
    Result<std::optional<Proxy>> proxy_for(Url const& url) const;

  private:
    // Unset, a proxy, or why the setting that was found cannot be used.
    using Setting = std::optional<Result<Proxy>>;

    bool bypassed(std::string const& host) const;

    Setting secure_;
    Setting plain_;
    bool bypass_all_ = false;
    // no_proxy entries: lower case, IPv6 without brackets, names without
    // their leading dot.
    std::vector<std::string> bypass_;
};

} // namespace storvane::http
