#pragma once

#include <string>

#include "mcp/UseLocalMcpServer.h"
#include "ui/Node.h"

namespace storvane::mcp {

// The merchant sidebar's box of the local agent server: whether agents can
// reach it, its endpoint, and when. A server that could not start is not
// shown as available; the toast of its start gave the reason.
//
//   component<LocalMcpBox>({.endpoint = "http://127.0.0.1:17876/mcp", .state = use_local_mcp_server(...)})
struct LocalMcpBoxProps {
    std::string endpoint;
    LocalMcpState state = LocalMcpState::available;
    friend bool operator==(LocalMcpBoxProps const&, LocalMcpBoxProps const&) = default;
};
ui::Node LocalMcpBox(LocalMcpBoxProps const& props);

} // namespace storvane::mcp
