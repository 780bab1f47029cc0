#pragma once

#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "mcp/JsonRpc.h"
#include "mcp/JsonValue.h"

namespace storvane::mcp {

// What serves the requests of one client session. Requests of one session
// may be handled at the same time; the transport keeps no lock around them.
class McpHandler {
  public:
    virtual ~McpHandler() = default;

    // Answers one request; `params` is null when the request has none.
    virtual boost::asio::awaitable<RpcOutcome> handle_request(std::string method, JsonValue params) = 0;
};

// Gives each new session its own handler.
using McpHandlerFactory = std::function<std::shared_ptr<McpHandler>()>;

} // namespace storvane::mcp
