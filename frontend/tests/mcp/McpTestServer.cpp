// The local agent server for an end-to-end run with a real agent: a fresh
// local database synchronised once from the loopback test service (whose
// inbox holds the order conversation 77 of store 42), and the server on a
// free loopback port. Prints the endpoint's URL on the first line of
// standard output and serves until SIGINT or SIGTERM; then prints each
// command the service received as a line "POST <conversation id> <body>"
// and exits.
//
//   storvane_mcp_test_server

#include "StandaloneServer.h"
#include "database/ProjectionEvents.h"
#include "mcp/MerchantMcpServer.h"
#include "messaging/MessageClient.h"
#include "support/TestService.h"

namespace net = boost::asio;
using namespace storvane;

namespace {

constexpr char const* token = "e2e-merchant-token";

int fail(std::string const& what) {
    std::cerr << what << '\n';
    return 1;
}

} // namespace

int main() {
    auto const stop_signals = testing::block_stop_signals();

    auto service = test_support::TestService::start({token, false});
    if (!service) return fail(service.error());
    auto const store_orders =
        R"({"inbox_id":1,"id":"0190a4c1-0000-7000-8000-000000000001","conversation_id":77,"author_user_id":null,)"
        R"("content":{"type":"conversation_created","data":{"subject":{"type":"store_orders","store_id":42}}},)"
        R"("created_at":"2024-05-01T10:00:00Z"})";
    if (auto added = (*service)->add_message(store_orders); !added) return fail(added.error());

    testing::TempDirectory directory;
    net::thread_pool workers(2);
    auto database = testing::fresh_database(directory, workers);
    if (!database) return fail(database.error());

    testing::IoThreads threads(2);
    auto const finish = [&](int status) {
        threads.stop();
        return status;
    };
    auto& io = threads.io();

    messaging::ServiceSettings settings{(*service)->base_url(), (*service)->inbox_events_url(), 500,
                                        std::chrono::seconds(15), std::chrono::seconds(2)};
    auto client = messaging::build_message_client(token, *database, database::ProjectionEvents(), settings,
                                                  io.get_executor());
    if (!client) return finish(fail(client.error().message));
    auto const synced = net::co_spawn(io, messaging::trigger_sync(*client), net::use_future).get();
    if (!synced) return finish(fail(synced.error().message));

    mcp::McpHandlerFactory factory = [context = mcp::ToolContext(*database, *client)] {
        return mcp::new_merchant_mcp_server(context, "0.1.0");
    };
    auto const served = testing::serve_until_stopped(io, std::move(factory), stop_signals);
    if (!served) return finish(fail(served.error()));

    for (auto const& post : (*service)->posts())
        std::cout << "POST " << post.conversation_id << ' ' << post.body << '\n';
    std::cout.flush();
    return finish(0);
}
