#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "mcp/HttpServer.h"
#include "mcp/StopToken.h"
#include "mcp/StreamableHttp.h"
#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"

namespace storvane::mcp {

struct McpServerSettings {
    // 17876 in the program (the merchant workspace shows the address);
    // 0 lets the system pick one.
    std::uint16_t port = 0;
    // The program's installed version, named in the server's description.
    std::string version;
    ServiceSettings service;
    HttpLimits limits;
};

// The local agent server of a merchant workspace: binds 127.0.0.1 at the
// port and serves the Model Context Protocol, giving each session its own
// MerchantMcpServer with copies of `database` and `client` (the session
// token reaches the sessions only inside the client). Runs on an I/O thread
// of its own until `stop` is cancelled or the awaiting coroutine is
// cancelled, and ends without a word then. When the port cannot be bound or
// serving fails, it pushes one toast "The local MCP service could not start:
// " followed by the reason, and ends with that reason; it never retries.
//
// The merchant workspace starts it once, as a task of its own, and cancels
// the token when it goes (use_local_mcp_server):
//   auto& stop = ui::use_once([] { return mcp::StopToken(); });
//   ui::use_cleanup([stop] { stop.cancel(); });
//   ui::use_task([=]() -> awaitable<void> {
//       auto serving = mcp::start_mcp_server(database, client, toasts, stop, settings);
//       if (!co_await std::move(serving)) failed.set(true);
//   });
boost::asio::awaitable<std::expected<void, std::string>>
start_mcp_server(database::Database database, messaging::MessageClient client,
                 std::shared_ptr<toast::ToastSink> toasts, StopToken stop, McpServerSettings settings);

} // namespace storvane::mcp
