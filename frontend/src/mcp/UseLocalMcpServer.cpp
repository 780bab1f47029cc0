#include "mcp/UseLocalMcpServer.h"

#include "ui/Hooks.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::mcp {

void use_local_mcp_server(McpServerSettings const& settings) {
    auto const database = workspace::use_database();
    auto const client = workspace::use_message_client();
    auto const toasts = workspace::use_toasts();
    auto const& stop = ui::use_once([] { return StopToken(); });
    ui::use_cleanup([stop] { stop.cancel(); });
    ui::use_task([=] { return start_mcp_server(database, client, toasts, stop, settings); });
}

} // namespace storvane::mcp
