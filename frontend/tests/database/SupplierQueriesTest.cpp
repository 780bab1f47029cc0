/*
 * Checks the queries behind a supplier's view: products, sub-orders with their unread counts, and
 * the conversation that serves as the product workspace. Rows are written as the raw JSON and time
 * text that the projection tables hold, then read back as typed values. Two rules recur: the
 * newest or highest comes first, and a single row that does not parse fails the whole read.
 */
#include "database/SupplierQueries.h"

#include <gtest/gtest.h>

#include "ProjectionStore.h"
#include "support/Expected.h"

using namespace storvane;
using namespace storvane::testing;

namespace {

// Holds the less usual values that must survive the read: a null description, which becomes
// nullopt, and a negative stock quantity, which is kept as -3.
constexpr char const* mug_json = R"({"category_id":4,"name":"Mug","sku":"MUG-01","description":null,)"
                                 R"("unit_price_minor":1250,"stock_quantity":-3,"active":true})";
constexpr char const* order_json =
    R"({"order_id":700,"store_name":"Juniper","recipient_name":"Ada",)"
    R"("recipient_address":"1 Main St","lines":[{"supplier_product_id":9,)"
    R"("sku":"MUG-01","name":"Mug","quantity":2,"unit_price_minor":1999}],"note":"Gift"})";

// Writes the row with plain SQL, so a test can store a status or a detail that no typed value
// could express. The definition is the same for each sub-order; tests tell them apart by id,
// conversation, status and time.
void add_sub_order(ProjectionStore& store, std::int64_t id, std::int64_t conversation_id,
                   std::string_view status, std::string_view detail, std::string_view updated_at) {
    ok(store.connection().execute(
        "INSERT INTO sub_order_projection (sub_order_id, conversation_id, definition_json, "
        "status, status_detail_json, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        id, conversation_id, order_json, status, detail, updated_at));
}

TEST(SupplierProductsQuery, ListsTheHighestIdFirstWithTimesInUtc) {
    ProjectionStore store;
    // 12:00 at +02:00 is 10:00 UTC, the 1'714'557'600 seconds expected below. The other product is
    // half a second later, which checks that fractions are kept.
    store.add_product(3, mug_json, "2024-05-01T12:00:00+02:00");
    store.add_product(8, mug_json, "2024-05-01T10:00:00.500+00:00");
    auto products = ok(database::load_supplier_products(store.connection()));
    ASSERT_EQ(products.size(), 2u);
    EXPECT_EQ(products[0].product_id, 8);
    EXPECT_EQ(products[0].updated_at, message_time);
    EXPECT_EQ(products[1].updated_at, (time::Timestamp{1'714'557'600, 0}));
    EXPECT_EQ(products[1].definition,
              (domain::SupplierProductDefinition{4, "Mug", "MUG-01", std::nullopt, 1250, -3, true}));
}

TEST(SupplierProductsQuery, OneUnreadableRowFailsTheRead) {
    struct Case {
        char const* definition;
        char const* updated_at;
        char const* error;
    };
    // The first case has a readable definition and a bad time, the second a good time and a
    // definition with most of its fields left out. A null error means that only the failure is
    // checked, not its wording.
    for (auto const& c : {Case{mug_json, "yesterday", "input contains invalid characters"},
                          Case{R"({"category_id":4})", "2024-05-01T10:00:00Z", nullptr}}) {
        ProjectionStore store;
        store.add_product(1, mug_json, "2024-05-01T10:00:00Z");
        // The readable product 1 is there to show that it is not returned on its own when product
        // 2 fails.
        store.add_product(2, c.definition, c.updated_at);
        auto products = database::load_supplier_products(store.connection());
        ASSERT_FALSE(products) << c.updated_at;
        if (c.error) {
            EXPECT_EQ(products.error().message, c.error);
        }
    }
}

TEST(SubOrdersQuery, ListsTheLatestUpdateFirstWithTheirUnreadCounts) {
    ProjectionStore store;
    add_sub_order(store, 11, 110, "pending", R"({"type":"none"})", "2024-04-01T08:00:00+00:00");
    add_sub_order(store, 12, 120, "cannot_ship", R"({"type":"cannot_ship","data":{"reason":"Out of stock"}})",
                  "2024-04-02T08:00:00+00:00");
    // The counts are keyed by conversation, not by sub-order: 110 gives sub-order 11 its 4.
    // Conversation 120 has no entry, so sub-order 12 gets 0, and the entry for 999 matches nothing
    // and adds no row.
    auto sub_orders = ok(database::load_sub_orders(store.connection(), {{110, 4}, {999, 1}}));
    ASSERT_EQ(sub_orders.size(), 2u);
    EXPECT_EQ(sub_orders[0].sub_order_id, 12);
    EXPECT_EQ(sub_orders[0].status, domain::SubOrderStatus::cannot_ship);
    EXPECT_EQ(sub_orders[0].status_detail,
              domain::SubOrderStatusDetail(domain::sub_order_status_detail::CannotShip{"Out of stock"}));
    EXPECT_EQ(sub_orders[0].unread_count, 0u);
    EXPECT_EQ(sub_orders[1].conversation_id, 110);
    EXPECT_EQ(sub_orders[1].unread_count, 4u);
    EXPECT_EQ(sub_orders[1].definition.lines.at(0).unit_price_minor, 1999);
    EXPECT_EQ(sub_orders[1].definition.note, "Gift");
}

TEST(SubOrdersQuery, AStatusIsItsExactWireName) {
    ProjectionStore store;
    add_sub_order(store, 11, 110, "Shipped", R"({"type":"none"})", "2024-04-01T08:00:00+00:00");
    auto sub_orders = database::load_sub_orders(store.connection(), {});
    ASSERT_FALSE(sub_orders);
    EXPECT_EQ(sub_orders.error().message, "Matching variant not found");
}

TEST(SubOrdersQuery, TakeTheirUnreadCountsFromTheConversationList) {
    ProjectionStore store;
    store.add_conversation(110, subject_json("sub_order", "sub_order_id", 11));
    store.add_message(message(110, domain::message_content::ConversationTextSent{"hi"}, 2, 1, 1));
    store.add_message(message(110, domain::message_content::ConversationTextSent{"there"}, 2, 2, 2));
    add_sub_order(store, 11, 110, "preparing", R"({"type":"none"})", "2024-04-01T08:00:00+00:00");
    // Conversation 120 is not in the conversation list at all; its sub-order must still be listed,
    // with a count of 0.
    add_sub_order(store, 12, 120, "preparing", R"({"type":"none"})", "2024-04-01T08:00:00+00:00");
    auto sub_orders = ok(database::load_sub_orders_with_unread_counts(store.connection()));
    ASSERT_EQ(sub_orders.size(), 2u);
    for (auto const& sub_order : sub_orders)
        EXPECT_EQ(sub_order.unread_count, sub_order.sub_order_id == 11 ? 2u : 0u);

    // A conversation list that does not read fails the sub-orders as well.
    store.add_conversation(5, R"({"type":"no_such_subject"})");
    EXPECT_FALSE(database::load_sub_orders_with_unread_counts(store.connection()));
}

TEST(ProductWorkspaceQuery, FindsTheSupplierProductsConversation) {
    ProjectionStore store;
    // A conversation with another subject must not be taken for the workspace, so the absent
    // result is tested on a store that is not empty.
    store.add_conversation(1, subject_json("user_config"));
    EXPECT_EQ(ok(database::load_product_workspace_conversation_id(store.connection())), std::nullopt);
    store.add_conversation(4, subject_json("supplier_products"));
    EXPECT_EQ(ok(database::load_product_workspace_conversation_id(store.connection())), 4);
}

} // namespace
