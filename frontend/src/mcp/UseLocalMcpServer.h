#pragma once

#include <cstdint>

#include "mcp/LocalMcpServer.h"

namespace storvane::mcp {

// What the merchant can be told of the server: it serves (or is binding its
// port, a matter of moments), or it could not start and is not retried.
enum class LocalMcpState : std::uint8_t { available, failed };

// The merchant workspace's hook: call it on every render, unconditionally.
// On the first render it starts start_mcp_server, as a task of the calling
// component, with the database, the message client and the toasts of the
// component contexts and a stop token of its own; the token is cancelled
// when the component is removed (sign-out, the session's end, another
// role's workspace), which stops the server and releases the port. A failed
// start is shown once and not retried while the component lives; from then
// on the state is `failed`, and the component renders again.
LocalMcpState use_local_mcp_server(McpServerSettings const& settings);

} // namespace storvane::mcp
