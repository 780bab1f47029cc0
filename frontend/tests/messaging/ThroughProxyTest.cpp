// A message client whose service is reachable only through a proxy: its
// synchronisation pass and its commands go through the tunnel over TLS. A
// program of its own: it trusts the TLS test service's certificate.

#include "messaging/MessageClient.h"
#include "messaging/SendClientMessage.h"
#include "support/ConnectProxy.h"
#include "support/InboxJson.h"
#include "support/ProxyEnvironment.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"
#include "support/TrustedTlsService.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::ConnectProxy;
using namespace std::chrono_literals;

[[maybe_unused]] static auto* const trust = ::testing::AddGlobalTestEnvironment(new TrustedTlsService);

namespace {

class MessageClientThroughProxy : public SyncFixture {};

domain::OutgoingMessage text_command() {
    domain::OutgoingMessage message;
    message.id = uuid::Uuid::parse("0190a4c1-1111-7000-8000-000000000042").value();
    message.content = domain::client_message_content::SendConversationText{"Through the proxy."};
    return message;
}

} // namespace

TEST_F(MessageClientThroughProxy, ASyncPassAndACommandGoThroughTheTunnel) {
    // The service outlives the test: what it holds and saw before is left aside.
    auto& service = TrustedTlsService::service();
    service.clear_messages();
    ASSERT_TRUE(service.add_messages({message_json(1), message_json(2)}));
    auto const requests_before = service.request_count();
    auto const posts_before = service.posts().size();
    auto started = ConnectProxy::start({ConnectProxy::Mode::relay, "clerk:p@ss"});
    ASSERT_TRUE(started) << started.error();
    auto const& proxy = **started;
    auto const authority = std::string(test_support::proxied_host) + ":" + std::to_string(service.port());

    auto with = settings();
    with.base_url = "https://" + authority + "/api/v3";
    with.proxy = proxy_settings({{"https_proxy", proxy.url("clerk:p%40ss")}});
    auto const client = ok(messaging::build_message_client("tls-token", database, events, with, runner.io()));

    auto const pass = runner.run(messaging::trigger_sync(client));
    ASSERT_TRUE(pass) << pass.error().message << ": " << pass.error().cause;
    EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM synced_messages"), 2);
    auto sending = messaging::send_client_message(client, 7, text_command());
    auto const sent = runner.run(std::move(sending));
    ASSERT_TRUE(sent) << sent.error().message;
    ASSERT_EQ(service.posts().size(), posts_before + 1);
    EXPECT_EQ(service.posts().back().conversation_id, 7);

    // Every request the service saw came through its own tunnel.
    auto const asked = proxy.asked();
    EXPECT_EQ(asked.size(), service.request_count() - requests_before);
    for (auto const& each : asked) {
        EXPECT_EQ(each.request_line, "CONNECT " + authority + " HTTP/1.1");
        EXPECT_EQ(each.proxy_authorization, "Basic Y2xlcms6cEBzcw==");
    }
}
