#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "database/Database.h"
#include "mcp/McpHandler.h"
#include "mcp/UploadOrderTool.h"
#include "messaging/MessageClient.h"

namespace storvane::mcp {

// How the server introduces itself to a client that initializes a session.
struct ServerDescription {
    std::string name;
    std::string title;
    std::string version;
    std::string description;
    std::string instructions;
};

// What the client said of itself in "initialize".
struct PeerInfo {
    std::string protocol_version;
    json::Value client_info;
    json::Value capabilities;
};

// The handler of one client session of the local agent server: describes
// the server, lists its one tool, upload_order, and runs it with the
// signed-in merchant's database and message client. Every other request
// gets the protocol's plain answer.
class MerchantMcpServer final : public McpHandler {
  public:
    using ToolCall = boost::asio::awaitable<RpcOutcome> (*)(ToolContext, JsonValue);

    struct Tool {
        std::string_view name;
        std::string_view description;
        JsonValue const* input_schema;
        ToolCall call;
    };

    MerchantMcpServer(ToolContext context, std::string version);

    ServerDescription server_info() const;
    std::vector<Tool> const& tools() const { return tools_; }
    // Empty until "initialize" was answered.
    PeerInfo peer() const;

    boost::asio::awaitable<RpcOutcome> handle_request(std::string method, JsonValue params) override;

  private:
    RpcOutcome initialize(JsonValue const& params);
    std::string list_tools() const;
    boost::asio::awaitable<RpcOutcome> call_tool(JsonValue params);

    ToolContext context_;
    std::string version_;
    std::vector<Tool> tools_;
    mutable std::mutex peer_mutex_;
    PeerInfo peer_;
};

// A handler for a new session, with its own copies of the handles in
// `context` (whose passes it shares with the other sessions built from the
// same context). `version` is the program's installed version.
std::shared_ptr<MerchantMcpServer> new_merchant_mcp_server(ToolContext context, std::string version);

} // namespace storvane::mcp
