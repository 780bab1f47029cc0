// The local agent server for an end-to-end run with a real agent: a fresh
// local database synchronised once from the loopback test service (whose
// inbox holds the order conversation 77 of store 42), and the server on a
// free loopback port. Prints the endpoint's URL on the first line of
// standard output and serves until SIGINT or SIGTERM; then prints each
// command the service received as a line "POST <conversation id> <body>"
// and exits.
//
//   storvane_mcp_test_server

#include "database/Database.h"
#include "database/LocalSchema.h"
#include "database/ProjectionEvents.h"
#include "mcp/HttpServer.h"
#include "mcp/MerchantMcpServer.h"
#include "messaging/MessageClient.h"
#include "support/TempDirectory.h"
#include "support/TestService.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <csignal>
#include <iostream>
#include <thread>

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
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    auto service = test_support::TestService::start({token, false});
    if (!service) return fail(service.error());
    auto const store_orders =
        R"({"inbox_id":1,"id":"0190a4c1-0000-7000-8000-000000000001","conversation_id":77,"author_user_id":null,)"
        R"("content":{"type":"conversation_created","data":{"subject":{"type":"store_orders","store_id":42}}},)"
        R"("created_at":"2024-05-01T10:00:00Z"})";
    if (auto added = (*service)->add_message(store_orders); !added) return fail(added.error());

    testing::TempDirectory directory;
    auto const file = directory.file("stov-local.db");
    {
        auto connection = sqlite::Connection::open(file);
        if (!connection) return fail(connection.error().message);
        if (auto prepared = database::prepare_local_schema(*connection); !prepared)
            return fail(prepared.error().message);
    }
    net::thread_pool workers(2);
    auto database = database::Database::open(file, workers.get_executor());
    if (!database) return fail(database.error().message);

    net::io_context io;
    auto work = net::make_work_guard(io);
    std::vector<std::thread> threads;
    for (int k = 0; k < 2; ++k) threads.emplace_back([&io] { io.run(); });
    auto const finish = [&](int status) {
        work.reset();
        io.stop();
        for (auto& thread : threads) thread.join();
        return status;
    };

    messaging::ServiceSettings settings{(*service)->base_url(), (*service)->inbox_events_url(), 500,
                                        std::chrono::seconds(15), std::chrono::seconds(2)};
    auto client = messaging::build_message_client(token, *database, database::ProjectionEvents(), settings,
                                                  io.get_executor());
    if (!client) return finish(fail(client.error().message));
    auto const synced = net::co_spawn(io, messaging::trigger_sync(*client), net::use_future).get();
    if (!synced) return finish(fail(synced.error().message));

    auto server = mcp::McpHttpServer::bind(io.get_executor(), 0);
    if (!server) return finish(fail(server.error()));
    std::cout << "http://127.0.0.1:" << server->port() << "/mcp" << std::endl;

    mcp::StopToken stop;
    mcp::McpHandlerFactory factory = [database = *database, client = *client] {
        return mcp::new_merchant_mcp_server(database, client, "0.1.0");
    };
    auto serving = net::co_spawn(io, server->serve({}, {}, std::move(factory), stop), net::use_future);

    int received = 0;
    sigwait(&stop_signals, &received);
    stop.cancel();
    auto const served = serving.get();
    if (!served) return finish(fail(served.error()));

    for (auto const& post : (*service)->posts()) std::cout << "POST " << post.conversation_id << ' ' << post.body << '\n';
    std::cout.flush();
    return finish(0);
}
