#include "websocket/Connection.h"

#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include "support/AsyncRunner.h"
#include "support/ConnectProxy.h"
#include "support/ProxyEnvironment.h"
#include "support/TestService.h"

using namespace storvane;
using namespace storvane::websocket;
using storvane::testing::proxy_settings;
using test_support::ConnectProxy;
using test_support::Fault;
using test_support::InboxFrame;
namespace net = boost::asio;
using namespace std::chrono_literals;

namespace {

constexpr char const* token = "ws-s3cret";

class WebSocket : public ::testing::Test {
  protected:
    void SetUp() override {
        auto started = test_support::TestService::start({token, false});
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
    }

    Result<Connection> open(std::string url, std::string bearer = token) {
        return runner.run(connect(runner.io(), std::move(url), std::move(bearer)));
    }
    Result<Connection> open() { return open(service->inbox_events_url()); }

    // The inbox socket by a name that only the proxy knows.
    Result<Connection> open_through(ConnectProxy const& proxy, std::string user_information) {
        auto const url = "ws://" + std::string(test_support::proxied_host) + ":" +
                         std::to_string(service->port()) + "/api/v3/inbox-events";
        auto proxies = proxy_settings({{"http_proxy", proxy.url(user_information)}});
        return runner.run(connect(runner.io(), url, token, std::move(proxies)));
    }

    void expect_no_secret(Error const& error) {
        EXPECT_EQ(error.message.find(token), std::string::npos) << error.message;
    }

    test_support::AsyncRunner runner;
    std::unique_ptr<test_support::TestService> service;
};

} // namespace

TEST_F(WebSocket, DeliversTextAndBinaryMessagesAndSkipsPings) {
    auto connection = open();
    ASSERT_TRUE(connection) << connection.error().message;
    ASSERT_TRUE(service->wait_for_inbox_sockets(1, 5s));
    EXPECT_EQ(service->requests().at(0).authorization, std::string("Bearer ") + token);

    service->signal_inbox(InboxFrame::ping);
    service->signal_inbox(InboxFrame::text);
    service->signal_inbox(InboxFrame::ping);
    service->signal_inbox(InboxFrame::binary);
    auto first = runner.run(connection->next_frame());
    ASSERT_TRUE(first) << first.error().message;
    EXPECT_EQ(*first, FrameKind::text);
    auto second = runner.run(connection->next_frame());
    ASSERT_TRUE(second) << second.error().message;
    EXPECT_EQ(*second, FrameKind::binary);
}

TEST_F(WebSocket, CloseFromTheServerEndsTheConnection) {
    auto connection = open();
    ASSERT_TRUE(connection) << connection.error().message;
    ASSERT_TRUE(service->wait_for_inbox_sockets(1, 5s));
    service->signal_inbox(InboxFrame::close);
    auto frame = runner.run(connection->next_frame());
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().kind, ErrorKind::connection_closed) << frame.error().message;
}

TEST_F(WebSocket, DroppingTheConnectionClosesIt) {
    {
        auto connection = open();
        ASSERT_TRUE(connection) << connection.error().message;
        ASSERT_TRUE(service->wait_for_inbox_sockets(1, 5s));
    }
    EXPECT_TRUE(service->wait_for_inbox_sockets(0, 5s));
}

TEST_F(WebSocket, CancellingTheWaitEndsIt) {
    auto connection = open();
    ASSERT_TRUE(connection) << connection.error().message;
    auto frame = runner.run_cancelled_after(connection->next_frame(), 100ms);
    ASSERT_FALSE(frame);
    EXPECT_EQ(frame.error().kind, ErrorKind::cancelled) << frame.error().message;
}

TEST_F(WebSocket, OpeningFailuresAreClassified) {
    net::io_context io;
    net::ip::tcp::acceptor closed(io, {net::ip::make_address_v4("127.0.0.1"), 0});
    auto const closed_port = std::to_string(closed.local_endpoint().port());
    closed.close();
    service->set_fault("/api/v3/inbox-events", Fault::dropped().once());

    struct Case {
        char const* name;
        std::string url;
        std::string bearer;
        ErrorKind kind;
        std::optional<unsigned> status;
    };
    Case const cases[] = {
        {"dropped during the handshake", service->inbox_events_url(), token, ErrorKind::connection_closed,
         std::nullopt},
        {"wrong token", service->inbox_events_url(), "not-the-token", ErrorKind::protocol, 401u},
        {"nobody listening", "ws://127.0.0.1:" + closed_port + "/api/v3/inbox-events", token,
         ErrorKind::connection_refused, std::nullopt},
        {"line feed in the token", service->inbox_events_url(), "ws-s3cret\nX-Evil: 1",
         ErrorKind::invalid_request, std::nullopt},
        {"http scheme", service->base_url() + "/inbox-events", token, ErrorKind::invalid_request,
         std::nullopt},
    };
    for (auto const& c : cases) {
        auto connection = open(c.url, c.bearer);
        ASSERT_FALSE(connection) << c.name;
        EXPECT_EQ(connection.error().kind, c.kind) << c.name << ": " << connection.error().message;
        EXPECT_EQ(connection.error().status, c.status) << c.name;
        expect_no_secret(connection.error());
    }
}

TEST(WebSocketTls, SelfSignedServerIsRefusedByVerification) {
    auto service = test_support::TestService::start({token, true});
    ASSERT_TRUE(service) << service.error();
    test_support::AsyncRunner runner;
    auto const url = "wss://localhost:" + std::to_string((*service)->port()) + "/api/v3/inbox-events";
    auto connection = runner.run(connect(runner.io(), url, token));
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().kind, ErrorKind::tls) << connection.error().message;
    EXPECT_NE(connection.error().message.find("certificate verify failed"), std::string::npos)
        << connection.error().message;
}

TEST_F(WebSocket, OpensThroughAProxysTunnel) {
    auto proxy = ConnectProxy::start({ConnectProxy::Mode::relay, "clerk:p@ss"});
    ASSERT_TRUE(proxy) << proxy.error();
    auto connection = open_through(**proxy, "clerk:p%40ss");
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

TEST_F(WebSocket, AProxyThatRefusesIsNamedAndTheCredentialsAreNot) {
    auto proxy = ConnectProxy::start({ConnectProxy::Mode::relay, "clerk:other"});
    ASSERT_TRUE(proxy) << proxy.error();
    auto connection = open_through(**proxy, "clerk:p%40ss");
    ASSERT_FALSE(connection);
    EXPECT_EQ(connection.error().kind, ErrorKind::proxy);
    EXPECT_EQ(connection.error().message,
              "the proxy refused the connection: 407 Proxy Authentication Required");
    EXPECT_EQ(connection.error().status, std::nullopt);
    EXPECT_EQ(service->inbox_socket_count(), 0u);
}
