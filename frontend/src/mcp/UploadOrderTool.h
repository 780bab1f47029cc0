#pragma once

#include <expected>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "mcp/JsonRpc.h"
#include "mcp/JsonValue.h"
#include "mcp/SharedSyncPass.h"
#include "mcp/UploadOrderParameters.h"
#include "messaging/MessageClient.h"

namespace storvane::mcp {

inline constexpr std::string_view upload_order_tool_name = "upload_order";
inline constexpr std::string_view upload_order_tool_description =
    "Upload an order into an active merchant store. Amounts use integer US cents. The order is validated and "
    "written through the store's authoritative order conversation.";

// What a tool works with: the signed-in merchant's local tables and client,
// and the synchronisation passes that the sessions of one server share.
struct ToolContext {
    ToolContext(database::Database database, messaging::MessageClient client,
                std::size_t sync_waiting_limit = SharedSyncPass::default_waiting_limit)
        : database(std::move(database)), client(client), sync(client, sync_waiting_limit) {}

    database::Database database;
    messaging::MessageClient client;
    SharedSyncPass sync;
};

// The arguments read as UploadOrderParameters, or the -32602 error that
// carries the reader's text.
std::expected<UploadOrderParameters, RpcError> parse_upload_order_parameters(JsonValue const& arguments);

// Posts the order into the store's open order conversation, waiting for
// one synchronisation pass (shared with the calls that wait meanwhile)
// first when the conversation is not known locally. Gives the sentence for the agent, or the error of the
// failing step. Posts with the agent's message id, so that the service recognises a repeated upload; runs no
// pass afterwards.
boost::asio::awaitable<std::expected<std::string, RpcError>> upload_order(ToolContext context,
                                                                          UploadOrderParameters parameters);

// The tool's call entry: reads the arguments (an empty object when the call
// has none), runs the upload and gives the tool result as JSON text.
boost::asio::awaitable<RpcOutcome> call_upload_order(ToolContext context, JsonValue arguments);

} // namespace storvane::mcp
