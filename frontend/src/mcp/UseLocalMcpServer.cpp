/*
 * Ties the local server's run to the component: a task awaits it, the cleanup cancels the stop
 * token that the task shares, and a signal carries a failure back into the render.
 */
#include "mcp/UseLocalMcpServer.h"

#include "ui/Hooks.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::mcp {

LocalMcpState use_local_mcp_server(McpServerSettings const& settings) {
    auto const database = workspace::use_database();
    auto const client = workspace::use_message_client();
    auto const toasts = workspace::use_toasts();
    auto const& stop = ui::use_once([] { return StopToken(); });
    auto const state = ui::use_signal(LocalMcpState::available);
    ui::use_cleanup([stop] { stop.cancel(); });
    ui::use_task([=]() -> boost::asio::awaitable<void> {
        auto serving = start_mcp_server(database, client, toasts, stop, settings);
        auto const outcome = co_await std::move(serving);
        // Only an error moves the state; a run that ends without one leaves it `available`.
        if (!outcome) state.set(LocalMcpState::failed);
    });
    return state.get();
}

} // namespace storvane::mcp
