// Requests through a proxy: the tunnel for https, the whole URL for plain
// http, the hosts that are reached directly, and the failures on the way.
// A program of its own: it trusts the TLS test service's certificate.

#include <gtest/gtest.h>

#include "http/Client.h"
#include "support/AsyncRunner.h"
#include "support/ConnectProxy.h"
#include "support/ProxyEnvironment.h"
#include "support/SyncFixture.h"
#include "support/TestService.h"
#include "support/TrustedTlsService.h"

using namespace storvane;
using namespace storvane::http;
using namespace storvane::testing;
using test_support::ConnectProxy;
using namespace std::chrono_literals;

[[maybe_unused]] static auto* const trust = ::testing::AddGlobalTestEnvironment(new TrustedTlsService);

namespace {

constexpr char const* password = "pr0xy-s3cret";
// "clerk:pr0xy-s3cret" in Base64, as Basic authorization carries it.
constexpr char const* clerk_base64 = "Y2xlcms6cHIweHktczNjcmV0";

std::unique_ptr<ConnectProxy> start_proxy(ConnectProxy::Options options) {
    auto started = ConnectProxy::start(std::move(options));
    if (!started) throw std::runtime_error(started.error());
    return std::move(*started);
}

// "<scheme>://service.test:<port><path>": a name the proxy takes to the
// loopback service.
std::string proxied_url(std::string_view scheme, std::uint16_t port, std::string_view path) {
    return std::string(scheme) + "://" + std::string(test_support::proxied_host) + ":" +
           std::to_string(port) + std::string(path);
}

class ThroughProxy : public ::testing::Test {
  protected:
    void SetUp() override {
        auto started = test_support::TestService::start({"plain-token", false});
        ASSERT_TRUE(started) << started.error();
        plain = std::move(*started);
    }

    Result<Response> get(ProxyConfiguration proxies, std::string url, std::string token,
                         Timeouts timeouts = Timeouts::whole_request(10s)) {
        auto client = Client::create(runner.io(), timeouts, std::move(proxies));
        if (!client) return std::unexpected(client.error());
        return runner.run(client->send(Request{Method::get, std::move(url), std::move(token)}));
    }

    test_support::AsyncRunner runner;
    std::unique_ptr<test_support::TestService> plain;
};

} // namespace

TEST_F(ThroughProxy, HttpsGoesThroughATunnelWithTheProxysCredentials) {
    auto const proxy = start_proxy({ConnectProxy::Mode::relay, std::string("clerk:") + password});
    auto& service = TrustedTlsService::service();
    auto const before = service.request_count();
    auto const port = service.port();

    auto reply = get(proxy_settings({{"https_proxy", proxy->url(std::string("clerk:") + password)}}),
                     proxied_url("https", port, "/api/v3/auth/session"), "tls-token");
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->status, 204u);
    auto const asked = proxy->asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request_line, "CONNECT service.test:" + std::to_string(port) + " HTTP/1.1");
    EXPECT_EQ(asked[0].proxy_authorization, std::string("Basic ") + clerk_base64);
    auto const seen = service.requests();
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen.back().target, "/api/v3/auth/session");
    EXPECT_EQ(seen.back().authorization, "Bearer tls-token");
}

TEST_F(ThroughProxy, PlainHttpNamesTheWholeUrlToTheProxy) {
    auto const proxy = start_proxy({ConnectProxy::Mode::relay, std::string("clerk:") + password});
    auto const url = proxied_url("http", plain->port(), "/api/v3/auth/session");

    auto reply = get(proxy_settings({{"http_proxy", proxy->url(std::string("clerk:") + password)}}), url,
                     "plain-token");
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->status, 204u);
    auto const asked = proxy->asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request_line, "GET " + url + " HTTP/1.1");
    EXPECT_EQ(asked[0].proxy_authorization, std::string("Basic ") + clerk_base64);
    ASSERT_EQ(plain->requests().size(), 1u);
    EXPECT_EQ(plain->requests()[0].authorization, "Bearer plain-token");
}

// 0.0.0.0 is no loopback name, yet Linux takes a connection to it to the
// local host: it shows no_proxy at work without a name to resolve.
TEST_F(ThroughProxy, NoProxyAndLoopbackHostsAreReachedDirectly) {
    auto const proxy = start_proxy({});
    auto const port = std::to_string(plain->port());
    auto const proxies = proxy_settings({{"http_proxy", proxy->url()}, {"no_proxy", "example.com,0.0.0.0"}});

    for (auto const& url : {"http://0.0.0.0:" + port + "/api/v3/auth/session",
                            "http://127.0.0.1:" + port + "/api/v3/auth/session",
                            "http://localhost:" + port + "/api/v3/auth/session"}) {
        auto reply = get(proxies, url, "plain-token");
        ASSERT_TRUE(reply) << url << ": " << reply.error().message;
        EXPECT_EQ(reply->status, 204u) << url;
    }
    EXPECT_TRUE(proxy->asked().empty());
    auto through = get(proxy_settings({{"http_proxy", proxy->url()}}),
                       "http://0.0.0.0:" + port + "/api/v3/auth/session", "plain-token");
    ASSERT_TRUE(through) << through.error().message;
    EXPECT_EQ(proxy->asked().size(), 1u) << "without no_proxy the same host goes through the proxy";
}

TEST_F(ThroughProxy, FailuresOnTheWayHaveTheirOwnTextsAndNeverTheCredentials) {
    auto const tls_port = TrustedTlsService::service().port();
    auto const tunnelled = proxied_url("https", tls_port, "/api/v3/auth/session");
    auto const forwarded = proxied_url("http", plain->port(), "/api/v3/auth/session");
    auto const nowhere = closed_port();
    auto const credentials = std::string("clerk:") + password;

    struct Case {
        char const* name;
        ConnectProxy::Options proxy;
        std::string setting; // the value of https_proxy and http_proxy; "<proxy>" is the test proxy
        std::string url;
        ErrorKind kind;
        std::string message;
        Timeouts timeouts = Timeouts::whole_request(10s);
    };
    std::vector<Case> const cases = {
        {"refused",
         {ConnectProxy::Mode::refuse, {}},
         "<proxy>",
         tunnelled,
         ErrorKind::proxy,
         "the proxy refused the connection: 403 Forbidden"},
        {"wrong password",
         {ConnectProxy::Mode::relay, "clerk:other"},
         "<proxy>",
         tunnelled,
         ErrorKind::proxy,
         "the proxy refused the connection: 407 Proxy Authentication Required"},
        {"wrong password, plain http",
         {ConnectProxy::Mode::relay, "clerk:other"},
         "<proxy>",
         forwarded,
         ErrorKind::proxy,
         "the proxy refused the connection: 407 Proxy Authentication Required"},
        {"host unreachable behind the proxy",
         {},
         "<proxy>",
         proxied_url("https", nowhere, "/api/v3/auth/session"),
         ErrorKind::proxy,
         "the proxy refused the connection: 502 Bad Gateway"},
        {"hung up",
         {ConnectProxy::Mode::hang_up, {}},
         "<proxy>",
         tunnelled,
         ErrorKind::proxy,
         "the proxy closed the connection before the tunnel to service.test:" + std::to_string(tls_port) +
             " was open"},
        {"nobody at the proxy",
         {},
         "http://" + credentials + "@127.0.0.1:" + std::to_string(nowhere),
         tunnelled,
         ErrorKind::proxy,
         "unable to connect to the proxy: connecting to 127.0.0.1:" + std::to_string(nowhere) +
             " failed: Connection refused"},
        {"SOCKS",
         {},
         "socks5h://" + credentials + "@127.0.0.1:1080",
         tunnelled,
         ErrorKind::proxy,
         "the proxy setting https_proxy names a SOCKS proxy, which is not supported: set an HTTP proxy "
         "(http://host:port)"},
        {"silent proxy",
         {ConnectProxy::Mode::silent, {}},
         "<proxy>",
         tunnelled,
         ErrorKind::timed_out,
         "opening the tunnel through the proxy to service.test:" + std::to_string(tls_port) + " timed out",
         Timeouts::whole_request(1s)},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        auto const proxy = start_proxy(each.proxy);
        auto const setting = each.setting == "<proxy>" ? proxy->url(credentials) : each.setting;
        auto reply = get(proxy_settings({{"https_proxy", setting}, {"http_proxy", setting}}), each.url,
                         "any-token", each.timeouts);
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error().kind, each.kind) << reply.error().message;
        EXPECT_EQ(reply.error().message, each.message);
        EXPECT_EQ(reply.error().status, std::nullopt) << "the service never answered";
        for (auto const secret : {password, clerk_base64, "Basic"})
            EXPECT_EQ(reply.error().message.find(secret), std::string::npos) << reply.error().message;
    }
}
