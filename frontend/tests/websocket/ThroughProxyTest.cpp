#include "support/AsyncRunner.h"
#include "support/ConnectProxy.h"
#include "support/ProxyEnvironment.h"
#include "support/TestService.h"
#include "websocket/Connection.h"

#include <gtest/gtest.h>

using namespace storvane;
using namespace storvane::websocket;
using storvane::testing::proxy_settings;
using test_support::ConnectProxy;
using test_support::InboxFrame;
using namespace std::chrono_literals;

namespace {

constexpr char const* token = "ws-s3cret";

class WebSocketThroughProxy : public ::testing::Test {
  protected:
    void SetUp() override {
        auto started = test_support::TestService::start({token, false});
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
    }

    // The inbox socket by a name that only the proxy knows.
    Result<Connection> open(ConnectProxy const& proxy, std::string user_information) {
        auto const url = "ws://" + std::string(test_support::proxied_host) + ":" +
                         std::to_string(service->port()) + "/api/v3/inbox-events";
        return runner.run(
            connect(runner.io(), url, token, proxy_settings({{"http_proxy", proxy.url(user_information)}})));
    }

    test_support::AsyncRunner runner;
    std::unique_ptr<test_support::TestService> service;
};

} // namespace

TEST_F(WebSocketThroughProxy, TheInboxSocketOpensThroughATunnel) {
    auto proxy = ConnectProxy::start({ConnectProxy::Mode::relay, "clerk:p@ss"});
    ASSERT_TRUE(proxy) << proxy.error();
    auto connection = open(**proxy, "clerk:p%40ss");
    ASSERT_TRUE(connection) << connection.error().message;
    ASSERT_TRUE(service->wait_for_inbox_sockets(1, 5s));
    EXPECT_EQ(service->requests().at(0).authorization, std::string("Bearer ") + token);

    service->signal_inbox(InboxFrame::text);
    auto frame = runner.run(connection->next_frame());
    ASSERT_TRUE(frame) << frame.error().message;
    EXPECT_EQ(*frame, FrameKind::text);
    auto const asked = (*proxy)->asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].request_line, "CONNECT service.test:" + std::to_string(service->port()) + " HTTP/1.1");
    EXPECT_EQ(asked[0].proxy_authorization, "Basic Y2xlcms6cEBzcw==");
}

TEST_F(WebSocketThroughProxy, AProxyThatRefusesIsNamedAndTheCredentialsAreNot) {
    auto proxy = ConnectProxy::start({ConnectProxy::Mode::relay, "clerk:other"});
    ASSERT_TRUE(proxy) << proxy.error();
    auto connection = open(**proxy, "clerk:p%40ss");
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().kind, ErrorKind::proxy);
    EXPECT_EQ(connection.error().message,
              "the proxy refused the connection: 407 Proxy Authentication Required");
    EXPECT_EQ(connection.error().status, std::nullopt);
    EXPECT_EQ(service->inbox_socket_count(), 0u);
}
