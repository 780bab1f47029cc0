/*
 * Answers the MCP requests of one session by comparing the method name and either writing the JSON
 * reply as text or running a tool. The tool list is filled in the constructor and only read
 * afterwards, so simultaneous requests use it without a lock. What the client says of itself is
 * the state that changes later, and peer_mutex_ guards it.
 */
#include "mcp/MerchantMcpServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "json/Writer.h"
#include "mcp/InputSchema.h"
#include "mcp/ProtocolVersions.h"

namespace storvane::mcp {

namespace net = boost::asio;

namespace {

using Kind = json::Value::Kind;

std::unexpected<RpcError> refuse(std::int32_t code, std::string message) {
    return std::unexpected(RpcError{code, std::move(message)});
}

// Appends one string member, escaping both key and text; `first` leaves out the comma. For
// example, ("name", "x", true) gives "name":"x", and without true the same call gives ,"name":"x".
void write_member(std::string& out, std::string_view key, std::string_view text, bool first = false) {
    if (!first) out += ',';
    json::write_string(out, key);
    out += ':';
    json::write_string(out, text);
}

} // namespace

MerchantMcpServer::MerchantMcpServer(ToolContext context, std::string version)
    : context_(std::move(context)), version_(std::move(version)) {
    tools_.push_back({upload_order_tool_name, upload_order_tool_description,
                      &upload_order_parameters_type_schema(), &call_upload_order});
    // A schema that is not an object stops the program when the first session is built, before
    // list_tools can send it to a client.
    for (auto const& tool : tools_) {
        if (!tool.input_schema->is_object()) {
            std::fputs("a tool's input schema must be a JSON object\n", stderr);
            std::abort();
        }
    }
}

ServerDescription MerchantMcpServer::server_info() const {
    return {"storvane-merchant", "Storvane Merchant", version_,
            "Upload merchant orders through the signed-in desktop app.",
            "Use upload_order for orders belonging to an active store in the signed-in merchant account."};
}

PeerInfo MerchantMcpServer::peer() const {
    // Returns a copy made under the lock, so the caller can read it while another "initialize"
    // replaces the original.
    std::lock_guard lock(peer_mutex_);
    return peer_;
}

net::awaitable<RpcOutcome> MerchantMcpServer::handle_request(std::string method, JsonValue params) {
    if (method == "initialize") co_return initialize(params);
    if (method == "ping") co_return "{}";
    if (method == "tools/list") co_return list_tools();
    if (method == "tools/call") {
        auto calling = call_tool(std::move(params));
        co_return co_await std::move(calling);
    }
    // This and the three list methods below have nothing to offer, so they answer with fixed empty
    // results instead of an error.
    if (method == "completion/complete") co_return R"({"completion":{"values":[]}})";
    if (method == "prompts/list") co_return R"({"prompts":[]})";
    if (method == "resources/list") co_return R"({"resources":[]})";
    if (method == "resources/templates/list") co_return R"({"resourceTemplates":[]})";
    // The error's message is the unknown method's name itself.
    co_return refuse(rpc_code::method_not_found, std::move(method));
}

RpcOutcome MerchantMcpServer::initialize(JsonValue const& params) {
    auto const* requested = params.find("protocolVersion");
    if (!requested || requested->kind() != Kind::string)
        return refuse(rpc_code::invalid_params, "Invalid params: protocolVersion must be a string");
    // The view points into the static version table, so it stays valid whatever happens to
    // `params`.
    auto const version = negotiate_protocol_version(requested->as_string());
    {
        std::lock_guard lock(peer_mutex_);
        // Keeps the version the client asked for, which can differ from the one answered: a
        // request for "2099-01-01" is stored as such while the reply says "2025-11-25".
        peer_.protocol_version = requested->as_string();
        auto const* client_info = params.find("clientInfo");
        peer_.client_info = client_info ? *client_info : json::Value();
        auto const* capabilities = params.find("capabilities");
        peer_.capabilities = capabilities ? *capabilities : json::Value();
    }

    auto const info = server_info();
    std::string out = "{";
    write_member(out, "protocolVersion", version, true);
    out += R"(,"capabilities":{"tools":{}},"serverInfo":{)";
    write_member(out, "name", info.name, true);
    write_member(out, "title", info.title);
    write_member(out, "version", info.version);
    write_member(out, "description", info.description);
    out += '}';
    write_member(out, "instructions", info.instructions);
    out += '}';
    return out;
}

std::string MerchantMcpServer::list_tools() const {
    std::string out = R"({"tools":[)";
    bool first = true;
    for (auto const& tool : tools_) {
        if (!first) out += ',';
        first = false;
        out += '{';
        write_member(out, "name", tool.name, true);
        write_member(out, "description", tool.description);
        out += R"(,"inputSchema":)";
        // The schema is written as a JSON value, not as a quoted string like the members before
        // it.
        json::write_value(out, tool.input_schema->tree());
        out += '}';
    }
    out += "]}";
    return out;
}

net::awaitable<RpcOutcome> MerchantMcpServer::call_tool(JsonValue params) {
    auto const* name = params.find("name");
    if (!name || name->kind() != Kind::string)
        co_return refuse(rpc_code::invalid_params, "Invalid params: the tool's name must be a string");
    // Looked up before the task check because the result decides which error a task request gets:
    // invalid_params for a known tool, internal_error for an unknown one.
    auto const tool = std::ranges::find(tools_, std::string_view(name->as_string()), &Tool::name);

    // None of the tools runs as a task.
    auto const* task = params.find("task");
    // An explicit null counts as no task, and the call goes on as usual.
    if (task && !task->is_null()) {
        if (tool != tools_.end())
            co_return refuse(rpc_code::invalid_params, "Tool does not support task-based invocation");
        co_return refuse(rpc_code::internal_error, "Task processing not implemented");
    }
    if (tool == tools_.end()) co_return refuse(rpc_code::invalid_params, "tool not found");

    auto arguments = params.take("arguments");
    // Absent and null arguments both become {}, so the tool is not handed a null for them.
    if (arguments.tree().is_null()) arguments = JsonValue::empty_object();
    // The tool receives its own copy of the context, since ToolCall takes it by value.
    auto calling = tool->call(context_, std::move(arguments));
    co_return co_await std::move(calling);
}

std::shared_ptr<MerchantMcpServer> new_merchant_mcp_server(ToolContext context, std::string version) {
    return std::make_shared<MerchantMcpServer>(std::move(context), std::move(version));
}

} // namespace storvane::mcp
