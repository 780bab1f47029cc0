// The local agent server for the protocol benchmark (mcp-bench.mjs): the
// program's HTTP transport, sessions and merchant handler on a free loopback
// port, on one I/O thread as the program runs it. Only the work of the tool
// upload_order is stubbed: a call reads its arguments as the tool does
// and is answered at once, without the database or the service, as the
// SDK's server on the other side of the benchmark answers without I/O.
// Prints the endpoint's URL on the first line of standard output and serves
// until SIGINT or SIGTERM.
//
//   mcp_bench_server [<I/O threads>]

#include <cstdlib>

#include "StandaloneServer.h"
#include "database/ProjectionEvents.h"
#include "json/Writer.h"
#include "mcp/MerchantMcpServer.h"
#include "messaging/MessageClient.h"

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
    explicit StubbedToolServer(std::shared_ptr<mcp::MerchantMcpServer> merchant)
        : merchant_(std::move(merchant)) {}

    net::awaitable<mcp::RpcOutcome> handle_request(std::string method, mcp::JsonValue params) override {
        if (method != "tools/call") {
            auto handling = merchant_->handle_request(std::move(method), std::move(params));
            co_return co_await std::move(handling);
        }
        auto const* name = params.find("name");
        if (!name || name->kind() != json::Value::Kind::string ||
            name->as_string() != mcp::upload_order_tool_name)
            co_return std::unexpected(mcp::RpcError{mcp::rpc_code::invalid_params, "tool not found"});
        auto const parameters = mcp::parse_upload_order_parameters(params.take("arguments"));
        if (!parameters) co_return std::unexpected(parameters.error());
        std::string result = R"({"content":[{"type":"text","text":)";
        json::write_string(result, "Order " + parameters->definition.external_order_id +
                                       " was accepted for store " + std::to_string(parameters->store_id) +
                                       ".");
        result += R"(}],"isError":false})";
        co_return result;
    }

  private:
    std::shared_ptr<mcp::MerchantMcpServer> merchant_;
};

} // namespace

int main(int argc, char** argv) {
    auto const stop_signals = testing::block_stop_signals();

    // The handler wants the merchant's database and client; the stubbed
    // tool touches neither.
    testing::TempDirectory directory;
    net::thread_pool workers(2);
    auto database = testing::fresh_database(directory, workers);
    if (!database) return fail(database.error());

    // One I/O thread, as the program gives its agent server, unless told
    // otherwise.
    unsigned const thread_count = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 1u;
    testing::IoThreads threads(thread_count);
    auto const finish = [&](int status) {
        threads.stop();
        return status;
    };

    messaging::ServiceSettings settings{"http://127.0.0.1:9/api/v3", "ws://127.0.0.1:9/api/v3/inbox/events",
                                        500, std::chrono::seconds(15), std::chrono::seconds(2)};
    auto client = messaging::build_message_client("bench-token", *database, database::ProjectionEvents(),
                                                  settings, threads.io().get_executor());
    if (!client) return finish(fail(client.error().message));

    mcp::McpHandlerFactory factory = [context = mcp::ToolContext(*database, *client)] {
        return std::make_shared<StubbedToolServer>(mcp::new_merchant_mcp_server(context, "0.1.0"));
    };
    auto const served = testing::serve_until_stopped(threads.io(), std::move(factory), stop_signals);
    return finish(served ? 0 : fail(served.error()));
}
