/*
 * Builds the JSON texts and the client setup that the tests of the agent server share. The free
 * functions splice their arguments into JSON by plain concatenation, so a caller passes ready JSON
 * where an object or number is expected. The fixture joins the local database with a client of the
 * loopback service, and add_order_conversation puts an order conversation into that service's
 * inbox and, unless told otherwise, runs a pass that brings it into the local database.
 */
#pragma once

#include <cstdint>
#include <string>

#include "mcp/MerchantMcpServer.h"
#include "mcp/UploadOrderTool.h"
#include "messaging/MessageClient.h"
#include "support/InboxJson.h"
#include "support/SyncFixture.h"

namespace storvane::testing {

// A conversation's message of the inbox, as the service writes it.
inline std::string conversation_message(std::int64_t inbox_id, std::int64_t conversation_id,
                                        std::string const& content) {
    // `content` goes in unquoted and unescaped, so it must be a complete JSON value, such as the
    // result of store_orders_created.
    return R"({"inbox_id":)" + std::to_string(inbox_id) + R"(,"id":")" +
           message_id(static_cast<int>(inbox_id)) + R"(","conversation_id":)" +
           std::to_string(conversation_id) + R"(,"author_user_id":null,"content":)" + content +
           R"(,"created_at":"2024-05-01T10:00:00Z"})";
}

inline std::string store_orders_created(std::int64_t store_id) {
    return R"({"type":"conversation_created","data":{"subject":{"type":"store_orders","store_id":)" +
           std::to_string(store_id) + "}}}";
}

inline std::string const conversation_closed = R"({"type":"conversation_closed"})";

inline constexpr std::string_view upload_message_id = "0190a4c1-2222-7000-8000-00000000abcd";

// The arguments of a call of upload_order for `store_id`.
inline std::string upload_arguments(std::string const& store_id = "42",
                                    std::string const& message_id = std::string(upload_message_id)) {
    // The store id is spliced in without quotes, so passing "\"42\"" yields a JSON string where a
    // number belongs. The amounts agree with each other: 2 × 1250 + 500 shipping = 3000.
    return R"({"store_id":)" + store_id + R"(,"message_id":")" + message_id +
           R"(","definition":{"external_order_id":"A-1001","placed_at":"2024-05-01T10:00:00Z",)"
           R"("buyer_email":null,"ship_to":{"recipient_name":"Ada Byron","line1":"1 Loop Road",)"
           R"("city":"Leeds","state_or_region":"West Yorkshire","postal_code":"LS1 1AA","country_code":"GB"},)"
           R"("lines":[{"sku":"MUG-1","name":"Mug","quantity":2,"unit_price_minor":1250}],)"
           R"("shipping_minor":500,"tax_minor":0,"discount_minor":0,"total_minor":3000})"
           "}";
}

// A merchant's database, message client and loopback service.
class McpFixture : public SyncFixture {
  protected:
    // Each call builds a new client, and so each context() carries its own; a test that needs
    // calls to share state must keep one context.
    messaging::MessageClient client() {
        return ok(messaging::build_message_client(sync_token, database, events, settings(), runner.io()));
    }
    mcp::ToolContext context() { return {database, client()}; }

    // The message of the order conversation `conversation_id` for the store,
    // in the service's inbox; synchronised here unless `only_on_service`.
    void add_order_conversation(std::int64_t inbox_id, std::int64_t conversation_id, std::int64_t store_id,
                                bool only_on_service = false) {
        // A failed ASSERT leaves only this helper; the calling test runs on, already marked as
        // failed.
        ASSERT_TRUE(service->add_message(
            conversation_message(inbox_id, conversation_id, store_orders_created(store_id))));
        if (!only_on_service) {
            ASSERT_TRUE(sync()) << "the fixture's pass";
        }
    }
};

} // namespace storvane::testing
