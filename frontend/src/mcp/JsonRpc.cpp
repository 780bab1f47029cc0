/*
 * Sorts a parsed JSON body into a JSON-RPC 2.0 request, notification or response, and writes
 * result and error answers as text. The members present decide the kind: a method with an id is a
 * request, a method without one a notification, and an id with a result or an error a response. A
 * refused body yields an error paired with its id where that is readable, ready for
 * write_rpc_error.
 */
#include "mcp/JsonRpc.h"

#include "json/Writer.h"

namespace storvane::mcp {

namespace {

using Kind = json::Value::Kind;

bool is_id(json::Value const& value) {
    return value.kind() == Kind::string || value.kind() == Kind::unsigned_integer ||
           value.kind() == Kind::signed_integer;
}

// The id of a message, when it has one of the kinds an id may have.
json::Value readable_id(JsonValue const& body) {
    auto const* id = body.find("id");
    return id && is_id(*id) ? *id : json::Value();
}

// Leaves the object open for the caller to add its member and the closing brace: id 7 gives
// {"jsonrpc":"2.0","id":7 and nothing after it.
void open_frame(std::string& out, json::Value const& id) {
    out += R"({"jsonrpc":"2.0","id":)";
    json::write_value(out, id);
}

} // namespace

std::expected<RpcMessage, InvalidMessage> read_rpc_message(JsonValue body) {
    auto const invalid_request = [&body](std::string_view why) {
        return std::unexpected(InvalidMessage{
            readable_id(body), RpcError{rpc_code::invalid_request, "Invalid Request: " + std::string(why)}});
    };
    if (!body.is_object()) return invalid_request("expected one JSON-RPC message object");
    auto const* version = body.find("jsonrpc");
    if (!version || version->kind() != Kind::string || version->as_string() != "2.0")
        return invalid_request("jsonrpc must be \"2.0\"");

    RpcMessage message;
    auto const* method = body.find("method");
    auto const* id = body.find("id");
    if (!method) {
        if (id && (body.find("result") || body.find("error"))) {
            // Only the kind is recorded: the id and the result or error are not passed on.
            message.kind = RpcMessage::Kind::response;
            return message;
        }
        return invalid_request("expected a request, a notification or a response");
    }
    if (method->kind() != Kind::string) return invalid_request("method must be a string");
    message.method = method->as_string();
    if (id) {
        if (!is_id(*id)) return invalid_request("id must be a string or an integer");
        message.kind = RpcMessage::Kind::request;
        message.id = *id;
    } else {
        message.kind = RpcMessage::Kind::notification;
    }
    // Comes last because it takes from body, into which method and id still point.
    message.params = body.take("params");
    return message;
}

// result_json goes in unchanged, so it must already be one complete JSON value.
std::string write_rpc_result(json::Value const& id, std::string_view result_json) {
    std::string out;
    open_frame(out, id);
    out += R"(,"result":)";
    out += result_json;
    out += '}';
    return out;
}

std::string write_rpc_error(json::Value const& id, RpcError const& error) {
    std::string out;
    open_frame(out, id);
    out += R"(,"error":{"code":)";
    json::write_i64(out, error.code);
    out += R"(,"message":)";
    json::write_string(out, error.message);
    out += "}}";
    return out;
}

} // namespace storvane::mcp
