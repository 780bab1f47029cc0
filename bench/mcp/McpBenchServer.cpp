// The local agent server for the protocol benchmark (mcp-bench.mjs): the
// program's HTTP transport, sessions and merchant handler on a free loopback
// port, on as many I/O threads as the program runs. Only the work of the
// tool upload_order is stubbed: a call reads its arguments as the tool does
// and is answered at once, without the database or the service, as the
// SDK's server on the other side of the benchmark answers without I/O.
// Prints the endpoint's URL on the first line of standard output and serves
// until SIGINT or SIGTERM.
//
//   mcp_bench_server [<I/O threads>]

#include "database/Database.h"
#include "database/LocalSchema.h"
#include "database/ProjectionEvents.h"
#include "json/Writer.h"
#include "mcp/HttpServer.h"
#include "mcp/MerchantMcpServer.h"
#include "messaging/MessageClient.h"
#include "support/TempDirectory.h"

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <thread>

namespace net = boost::asio;
using namespace storvane;

namespace {

int fail(std::string const& what) {
    std::cerr << what << '\n';
    return 1;
}

// The merchant's handler whose tool does no work: every request but
// tools/call gets the handler's own answer.
class StubbedToolServer final : public mcp::McpHandler {
  public:
    explicit StubbedToolServer(std::shared_ptr<mcp::MerchantMcpServer> merchant) : merchant_(std::move(merchant)) {}

    net::awaitable<mcp::RpcOutcome> handle_request(std::string method, mcp::JsonValue params) override {
        if (method != "tools/call") {
            auto handling = merchant_->handle_request(std::move(method), std::move(params));
            co_return co_await std::move(handling);
        }
        auto const* name = params.find("name");
        if (!name || name->kind() != json::Value::Kind::string || name->as_string() != mcp::upload_order_tool_name)
            co_return std::unexpected(mcp::RpcError{mcp::rpc_code::invalid_params, "tool not found"});
        auto const parameters = mcp::parse_upload_order_parameters(params.take("arguments"));
        if (!parameters) co_return std::unexpected(parameters.error());
        std::string result = R"({"content":[{"type":"text","text":)";
        json::write_string(result, "Order " + parameters->definition.external_order_id + " was accepted for store " +
                                       std::to_string(parameters->store_id) + ".");
        result += R"(}],"isError":false})";
        co_return result;
    }

  private:
    std::shared_ptr<mcp::MerchantMcpServer> merchant_;
};

} // namespace

int main(int argc, char** argv) {
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // The handler wants the merchant's database and client; the stubbed
    // tool touches neither.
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
    // As many I/O threads as the program runs, unless told otherwise.
    unsigned const thread_count =
        argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : std::max(2u, std::thread::hardware_concurrency());
    for (unsigned k = 0; k < thread_count; ++k) threads.emplace_back([&io] { io.run(); });
    auto const finish = [&](int status) {
        work.reset();
        io.stop();
        for (auto& thread : threads) thread.join();
        return status;
    };

    messaging::ServiceSettings settings{"http://127.0.0.1:9/api/v3", "ws://127.0.0.1:9/api/v3/inbox/events", 500,
                                        std::chrono::seconds(15), std::chrono::seconds(2)};
    auto client = messaging::build_message_client("bench-token", *database, database::ProjectionEvents(), settings,
                                                  io.get_executor());
    if (!client) return finish(fail(client.error().message));

    auto server = mcp::McpHttpServer::bind(io.get_executor(), 0);
    if (!server) return finish(fail(server.error()));
    std::cout << "http://127.0.0.1:" << server->port() << "/mcp" << std::endl;

    mcp::StopToken stop;
    mcp::McpHandlerFactory factory = [database = *database, client = *client] {
        return std::make_shared<StubbedToolServer>(mcp::new_merchant_mcp_server(database, client, "0.1.0"));
    };
    auto serving = net::co_spawn(io, server->serve({}, {}, std::move(factory), stop), net::use_future);

    int received = 0;
    sigwait(&stop_signals, &received);
    stop.cancel();
    auto const served = serving.get();
    if (!served) return finish(fail(served.error()));
    return finish(0);
}
