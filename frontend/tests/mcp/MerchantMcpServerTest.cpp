/*
 * Checks the server's answers to JSON-RPC methods by calling handle_request directly, with no HTTP
 * in between. Each test gets a new server from SetUp. The request helper parses the parameter
 * text, runs the returned coroutine on the fixture's runner and gives back the outcome, which is
 * compared whole: exact JSON text for a success, or code and message for an error.
 */
#include <gtest/gtest.h>

#include "McpFixture.h"
#include "json/Writer.h"
#include "mcp/InputSchema.h"

using namespace storvane;
using namespace storvane::testing;

namespace {

class MerchantMcpServerTest : public McpFixture {
  protected:
    // Without `params` the handler receives a JSON null, as in the tools/list test.
    mcp::RpcOutcome request(std::string method, std::string_view params = "null") {
        auto parsed = mcp::parse_json_value(params);
        // Throws because gtest's ASSERT macros need a function that returns void; the exception
        // still fails the test.
        if (!parsed) throw std::runtime_error(parsed.error().to_string());
        auto handling = server->handle_request(std::move(method), std::move(*parsed));
        return runner.run(std::move(handling));
    }

    void SetUp() override {
        // The base set-up comes first, since context() draws on the database and the service
        // settings of the base fixture.
        McpFixture::SetUp();
        server = mcp::new_merchant_mcp_server(context(), "0.1.0");
    }

    std::shared_ptr<mcp::MerchantMcpServer> server;
};

std::string initialize_params(std::string_view version) {
    return R"({"protocolVersion":")" + std::string(version) +
           R"(","capabilities":{"elicitation":{}},"clientInfo":{"name":"agent","version":"2.0"}})";
}

std::string initialize_result(std::string_view version) {
    return R"({"protocolVersion":")" + std::string(version) +
           R"(","capabilities":{"tools":{}},"serverInfo":{"name":"storvane-merchant","title":"Storvane Merchant",)"
           R"("version":"0.1.0","description":"Upload merchant orders through the signed-in desktop app."},)"
           R"("instructions":"Use upload_order for orders belonging to an active store in the signed-in merchant )"
           R"(account."})";
}

// Wraps an error as a failed outcome, so that a table can hold successes and failures in one
// column and compare them with one EXPECT_EQ.
mcp::RpcOutcome refused(std::int32_t code, std::string message) {
    return std::unexpected(mcp::RpcError{code, std::move(message)});
}

} // namespace

TEST_F(MerchantMcpServerTest, InitializeAnswersTheAskedVersionWhenSpokenAndTheDefaultOtherwise) {
    struct Case {
        std::string_view asked;
        std::string_view answered;
    };
    // Five versions are echoed; an unknown later one, an empty one and an unknown earlier one all
    // get 2025-11-25. The order matters: the check of the peer after the loop relies on 2024-10-07
    // being the last row.
    Case const cases[] = {
        {"2024-11-05", "2024-11-05"}, {"2025-03-26", "2025-03-26"}, {"2025-06-18", "2025-06-18"},
        {"2025-11-25", "2025-11-25"}, {"2026-07-28", "2026-07-28"}, {"2027-01-01", "2025-11-25"},
        {"", "2025-11-25"},           {"2024-10-07", "2025-11-25"},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.asked);
        // All rows go to the same server, so this also shows that a repeated initialize is
        // answered like the first.
        EXPECT_EQ(request("initialize", initialize_params(each.asked)), initialize_result(each.answered));
    }
    // The peer holds what the client asked for, not what was negotiated: the last row asked for
    // 2024-10-07 and was answered 2025-11-25, yet 2024-10-07 is what is kept.
    auto const peer = server->peer();
    EXPECT_EQ(peer.protocol_version, "2024-10-07");
    std::string client_info;
    json::write_value(client_info, peer.client_info);
    EXPECT_EQ(client_info, R"({"name":"agent","version":"2.0"})");

    // An object without protocolVersion is an error, unlike an empty version string, which falls
    // back to the default.
    EXPECT_EQ(request("initialize", "{}"),
              refused(-32602, "Invalid params: protocolVersion must be a string"));
}

TEST_F(MerchantMcpServerTest, ToolsListGivesTheOneToolWithItsSchemaAndNothingElse) {
    std::string expected =
        R"({"tools":[{"name":"upload_order","description":"Upload an order into an active )"
        R"(merchant store. Amounts use integer US cents. The order is validated and written )"
        R"(through the store's authoritative order conversation.","inputSchema":)";
    // The schema is written from the same tree the tool publishes, so this test pins its place in
    // the answer and the text around it, not the schema's own contents.
    json::write_value(expected, mcp::upload_order_parameters_type_schema().tree());
    expected += "}]}";
    EXPECT_EQ(request("tools/list"), expected);
}

TEST_F(MerchantMcpServerTest, EveryOtherMethodGetsTheProtocolsPlainAnswer) {
    struct Case {
        std::string method;
        mcp::RpcOutcome answer;
    };
    // List methods for features without entries succeed with empty lists, while the refused ones
    // carry the method's name as the whole error message. "Ping" beside "ping" shows that names
    // are matched by case.
    std::vector<Case> const cases = {
        {"ping", "{}"},
        {"completion/complete", R"({"completion":{"values":[]}})"},
        {"prompts/list", R"({"prompts":[]})"},
        {"resources/list", R"({"resources":[]})"},
        {"resources/templates/list", R"({"resourceTemplates":[]})"},
        {"prompts/get", refused(-32601, "prompts/get")},
        {"resources/read", refused(-32601, "resources/read")},
        {"resources/subscribe", refused(-32601, "resources/subscribe")},
        {"resources/unsubscribe", refused(-32601, "resources/unsubscribe")},
        {"logging/setLevel", refused(-32601, "logging/setLevel")},
        {"tasks/get", refused(-32601, "tasks/get")},
        {"tasks/list", refused(-32601, "tasks/list")},
        {"tasks/result", refused(-32601, "tasks/result")},
        {"tasks/cancel", refused(-32601, "tasks/cancel")},
        {"orders/delete", refused(-32601, "orders/delete")},
        {"Ping", refused(-32601, "Ping")},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.method);
        EXPECT_EQ(request(each.method, "{}"), each.answer);
    }
}

TEST_F(MerchantMcpServerTest, ToolsCallFindsOnlyUploadOrderAndRunsNoTask) {
    struct Case {
        std::string name;
        std::string params;
        mcp::RpcOutcome answer;
    };
    // The two task rows differ in code: a task for upload_order is refused as unsupported with
    // -32602, but one for an unknown tool gets -32603 and not "tool not found", so the task is
    // noticed before the name is looked up. Absent and null arguments end in the same
    // missing-field error.
    std::vector<Case> const cases = {
        {"a prefix of the name", R"({"name":"upload"})", refused(-32602, "tool not found")},
        {"the name in capitals", R"({"name":"UPLOAD_ORDER"})", refused(-32602, "tool not found")},
        {"a task for upload_order",
         R"({"name":"upload_order","arguments":)" + upload_arguments() + R"(,"task":{}})",
         refused(-32602, "Tool does not support task-based invocation")},
        {"a task for an unknown tool", R"({"name":"export","task":{"ttl":1000}})",
         refused(-32603, "Task processing not implemented")},
        {"no arguments", R"({"name":"upload_order"})",
         refused(-32602, "failed to deserialize parameters: missing field `store_id`")},
        {"arguments of null", R"({"name":"upload_order","arguments":null})",
         refused(-32602, "failed to deserialize parameters: missing field `store_id`")},
        {"no name", R"({"arguments":{}})",
         refused(-32602, "Invalid params: the tool's name must be a string")},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(request("tools/call", each.params), each.answer);
    }
    // None of them ran the tool.
    EXPECT_TRUE(service->requests().empty());

    // Added only after the check for no requests, because the pass this runs sends requests of its
    // own.
    add_order_conversation(1, 77, 42);
    EXPECT_EQ(
        request("tools/call", R"({"name":"upload_order","arguments":)" + upload_arguments() + "}"),
        R"({"content":[{"type":"text","text":"Order A-1001 was accepted for store 42."}],"isError":false})");
}
