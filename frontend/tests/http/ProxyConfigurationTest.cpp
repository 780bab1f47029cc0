#include <gtest/gtest.h>

#include "http/Proxy.h"
#include "support/ProxyEnvironment.h"

using namespace storvane;
using namespace storvane::http;
using storvane::testing::EnvironmentTable;
using storvane::testing::proxy_settings;

namespace {

// "direct", "host:port" with " <Proxy-Authorization>" when there is one, or
// "error: <message>".
std::string route_to(ProxyConfiguration const& proxies, std::string const& url_text) {
    auto const url = parse_url(url_text);
    if (!url) return "bad test URL: " + url.error().message;
    auto const proxy = proxies.proxy_for(*url);
    if (!proxy)
        return (proxy.error().kind == ErrorKind::proxy ? "error: " : "wrong kind: ") + proxy.error().message;
    if (!*proxy) return "direct";
    auto out = (*proxy)->url.authority();
    if ((*proxy)->authorization) out += " " + *(*proxy)->authorization;
    return out;
}

} // namespace

TEST(ProxyConfiguration, ReadsTheEnvironmentAsCurlDoes) {
    struct Case {
        char const* name;
        EnvironmentTable environment;
        std::string url;
        std::string route;
    };
    EnvironmentTable const secure = {{"https_proxy", "http://proxy.corp:3128"}};
    EnvironmentTable const both = {{"https_proxy", "http://tls.corp:1"},
                                   {"http_proxy", "http://plain.corp:2"}};
    std::string const socks_error = "error: the proxy setting all_proxy names a SOCKS proxy, which is not "
                                    "supported: set an HTTP proxy (http://host:port)";
    Case const cases[] = {
        {"nothing set", {}, "https://api.example.com/", "direct"},
        {"https_proxy for https", secure, "https://api.example.com/", "proxy.corp:3128"},
        {"https_proxy for wss", secure, "wss://api.example.com/x", "proxy.corp:3128"},
        {"https_proxy is not for http", secure, "http://api.example.com/", "direct"},
        {"http_proxy for http", both, "http://api.example.com/", "plain.corp:2"},
        {"http_proxy for ws", both, "ws://api.example.com/", "plain.corp:2"},
        {"upper case alone", {{"HTTPS_PROXY", "http://upper.corp:2"}}, "https://a.example/", "upper.corp:2"},
        {"lower case wins",
         {{"https_proxy", "http://lower.corp:1"}, {"HTTPS_PROXY", "http://upper.corp:2"}},
         "https://a.example/",
         "lower.corp:1"},
        {"an empty value is not set",
         {{"https_proxy", ""}, {"HTTPS_PROXY", "http://upper.corp:2"}},
         "https://a.example/",
         "upper.corp:2"},
        {"all_proxy as the fallback",
         {{"ALL_PROXY", "http://all.corp:3"}},
         "http://a.example/",
         "all.corp:3"},
        {"all_proxy after the scheme's own",
         {{"all_proxy", "http://all.corp:3"}, {"https_proxy", "http://tls.corp:1"}},
         "https://a.example/",
         "tls.corp:1"},
        {"no scheme, no port", {{"https_proxy", " proxy.corp "}}, "https://a.example/", "proxy.corp:1080"},
        {"trailing slash and IPv6",
         {{"https_proxy", "http://[fd00::1]:8080/"}},
         "https://a.example/",
         "[fd00::1]:8080"},
        {"credentials as Basic",
         {{"https_proxy", "http://user:pass@proxy.corp:3128"}},
         "https://a.example/",
         "proxy.corp:3128 Basic dXNlcjpwYXNz"},
        {"percent-encoded password",
         {{"https_proxy", "http://user:p%40ss@proxy.corp:3128"}},
         "https://a.example/",
         "proxy.corp:3128 Basic dXNlcjpwQHNz"},
        {"lower-case escape",
         {{"https_proxy", "http://user:p%3ass@proxy.corp:3128"}},
         "https://a.example/",
         "proxy.corp:3128 Basic dXNlcjpwOnNz"},
        {"user without password",
         {{"https_proxy", "http://user@proxy.corp:3128"}},
         "https://a.example/",
         "proxy.corp:3128 Basic dXNlcjo="},

        {"no_proxy name",
         {{"https_proxy", "proxy:1"}, {"no_proxy", "example.com"}},
         "https://example.com/",
         "direct"},
        {"no_proxy name covers subdomains",
         {{"https_proxy", "proxy:1"}, {"no_proxy", "example.com"}},
         "https://api.EXAMPLE.com/",
         "direct"},
        {"no_proxy name is no mere suffix",
         {{"https_proxy", "proxy:1"}, {"no_proxy", "example.com"}},
         "https://myexample.com/",
         "proxy:1"},
        {"no_proxy leading dot",
         {{"https_proxy", "proxy:1"}, {"NO_PROXY", ".Example.com"}},
         "https://api.example.com/",
         "direct"},
        {"no_proxy list with blanks",
         {{"https_proxy", "proxy:1"}, {"no_proxy", "a.test , example.com"}},
         "https://example.com/",
         "direct"},
        {"no_proxy lower case wins",
         {{"https_proxy", "proxy:1"}, {"no_proxy", "other.test"}, {"NO_PROXY", "example.com"}},
         "https://example.com/",
         "proxy:1"},
        {"no_proxy star", {{"https_proxy", "proxy:1"}, {"no_proxy", "*"}}, "https://example.com/", "direct"},
        {"no_proxy address",
         {{"https_proxy", "proxy:1"}, {"no_proxy", "10.1.2.3"}},
         "https://10.1.2.3/",
         "direct"},
        {"no_proxy address is not a name",
         {{"https_proxy", "proxy:1"}, {"no_proxy", "2.3"}},
         "https://10.1.2.3/",
         "proxy:1"},
        {"no_proxy IPv6",
         {{"https_proxy", "proxy:1"}, {"no_proxy", "[fd00::5]"}},
         "https://[fd00::5]/",
         "direct"},

        {"localhost is direct", secure, "https://localhost:8443/", "direct"},
        {"names under localhost are direct", secure, "https://app.localhost/", "direct"},
        {"127/8 is direct", secure, "https://127.8.9.10/", "direct"},
        {"::1 is direct", secure, "https://[::1]:8443/", "direct"},

        {"SOCKS is refused",
         {{"all_proxy", "socks5h://user:s3cret@proxy:1080"}},
         "https://a.example/",
         socks_error},
        {"SOCKS is refused for plain http too",
         {{"all_proxy", "socks4://proxy"}},
         "http://a.example/",
         socks_error},
        {"a SOCKS fallback does not hide https_proxy",
         {{"all_proxy", "socks5://proxy"}, {"https_proxy", "http://tls.corp:1"}},
         "https://a.example/",
         "tls.corp:1"},
        {"a SOCKS proxy is not needed for a no_proxy host",
         {{"all_proxy", "socks5://proxy"}, {"no_proxy", "a.example"}},
         "https://a.example/",
         "direct"},
        {"an HTTPS proxy is refused",
         {{"https_proxy", "https://user:s3cret@proxy:443"}},
         "https://a.example/",
         "error: the proxy setting https_proxy must be an http:// URL"},
        {"a malformed port",
         {{"HTTP_PROXY", "http://user:s3cret@proxy:99999"}},
         "http://a.example/",
         "error: the proxy setting HTTP_PROXY is not a valid proxy URL: the port is malformed"},
        {"no host",
         {{"https_proxy", "http://user:s3cret@:8080"}},
         "https://a.example/",
         "error: the proxy setting https_proxy is not a valid proxy URL: the host is missing or malformed"},
        {"a malformed escape",
         {{"https_proxy", "http://user:s3cret%zz@proxy:8080"}},
         "https://a.example/",
         "error: the proxy setting https_proxy is not a valid proxy URL: its user name or password is "
         "malformed"},
        {"an escape cut short at the end",
         {{"https_proxy", "http://user:s3cret%4@proxy:8080"}},
         "https://a.example/",
         "error: the proxy setting https_proxy is not a valid proxy URL: its user name or password is "
         "malformed"},
    };
    for (auto const& each : cases) {
        auto const route = route_to(proxy_settings(each.environment), each.url);
        EXPECT_EQ(route, each.route) << each.name;
        EXPECT_EQ(route.find("s3cret"), std::string::npos) << each.name;
    }
}
