#include "mcp/LocalMcpServer.h"

#include "async/IoThread.h"
#include "mcp/MerchantMcpServer.h"
#include "ui/RunOn.h"

namespace storvane::mcp {

namespace net = boost::asio;

namespace {

using Outcome = std::expected<void, std::string>;

net::awaitable<Outcome> bind_and_serve(net::any_io_executor io, McpServerSettings settings,
                                       McpHandlerFactory factory, StopToken stop) {
    auto server = McpHttpServer::bind(io, settings.port);
    if (!server) co_return std::unexpected(std::move(server).error());
    auto serving =
        server->serve(std::move(settings.service), settings.limits, std::move(factory), std::move(stop));
    co_return co_await std::move(serving);
}

} // namespace

net::awaitable<Outcome> start_mcp_server(database::Database database, messaging::MessageClient client,
                                         std::shared_ptr<toast::ToastSink> toasts, StopToken stop,
                                         McpServerSettings settings) {
    McpHandlerFactory factory = [context = ToolContext(database, client), version = settings.version] {
        return new_merchant_mcp_server(context, version);
    };
    // An agent calls one request after the other, and each call is a chain
    // of short steps (read, handle, write): on a thread of its own a call
    // costs no thread wake-ups in between.
    async::IoThread thread;
    auto serving =
        bind_and_serve(thread.executor(), std::move(settings), std::move(factory), std::move(stop));
    auto running = ui::run_on(thread.executor(), std::move(serving));
    auto outcome = co_await std::move(running);
    if (!outcome) toasts->push("The local MCP service could not start: " + outcome.error());
    co_return outcome;
}

} // namespace storvane::mcp
