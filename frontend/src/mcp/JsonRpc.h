#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "json/Value.h"
#include "mcp/JsonValue.h"

// JSON-RPC 2.0 as the Model Context Protocol frames it: requests answered
// by a result or an error that carries no "data" member.
namespace storvane::mcp {

namespace rpc_code {
inline constexpr std::int32_t parse_error = -32700;
inline constexpr std::int32_t invalid_request = -32600;
inline constexpr std::int32_t method_not_found = -32601;
inline constexpr std::int32_t invalid_params = -32602;
inline constexpr std::int32_t internal_error = -32603;
// The transport's own refusals (no session, a session that is gone), in
// the range JSON-RPC leaves to servers.
inline constexpr std::int32_t server_error = -32000;
inline constexpr std::int32_t session_not_found = -32001;
} // namespace rpc_code

struct RpcError {
    std::int32_t code = 0;
    std::string message;

    friend bool operator==(RpcError const&, RpcError const&) = default;
};

// The answer to a request: the compact JSON text of its result, or an error.
using RpcOutcome = std::expected<std::string, RpcError>;

// One message a client posted.
struct RpcMessage {
    enum class Kind : std::uint8_t { request, notification, response };

    Kind kind = Kind::request;
    // A request's id, a string or an integer, echoed as it came.
    json::Value id;
    std::string method;
    // null when the message has none.
    JsonValue params;
};

// A message that is not valid JSON-RPC 2.0: the error that answers it, and
// the id it carried when that could be read (null otherwise), so that the
// client can tell which of its requests was refused.
struct InvalidMessage {
    json::Value id;
    RpcError error;
};

// Classifies one message. Anything that is not a JSON-RPC 2.0 request,
// notification or response object (an array included) is an invalid
// request.
std::expected<RpcMessage, InvalidMessage> read_rpc_message(JsonValue body);

std::string write_rpc_result(json::Value const& id, std::string_view result_json);
// `id` null for an error that answers no request.
std::string write_rpc_error(json::Value const& id, RpcError const& error);

} // namespace storvane::mcp
