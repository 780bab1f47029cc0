/*
 * Checks how supplier product, order upload and sub-order messages are projected. Products are
 * keyed by the id in the message, whereas a sub-order takes its id from the subject of the
 * conversation it arrives in. The fixtures come in pairs, a domain value and the JSON expected for
 * it, and the cases combine them with seeded rows, topics and refusals. Later messages overwrite
 * earlier state instead of being checked against it, so creations can repeat and a status can move
 * backwards.
 */
#include "ProjectorCase.h"

using namespace storvane;
using namespace storvane::testing;
using enum database::ProjectionTopic;
namespace kind = domain::message_content;

namespace {

std::string const products = subject_json("supplier_products");
// SubOrderCreated carries no sub-order id, so the 11 in this subject is what becomes the key of
// the expected row.
std::string const sub_order_11 = subject_json("sub_order", "sub_order_id", 11);
// Differs from the time of the test message, so a row that kept its seeded time would not match
// message_time_column.
constexpr char const* earlier_time = "2024-04-01T08:00:00+00:00";

// The empty optional is the description, which bowl_json shows as null rather than leaving the key
// out.
domain::SupplierProductDefinition bowl() {
    return {4, "Bowl", "HB-1", std::nullopt, 2500, 12, true};
}
// Mirrors bowl() field by field: 4 is category_id, 2500 is unit_price_minor and 12 is
// stock_quantity. Change both together.
constexpr char const* bowl_json = R"({"category_id":4,"name":"Bowl","sku":"HB-1","description":null,)"
                                  R"("unit_price_minor":2500,"stock_quantity":12,"active":true})";

// Order 700 is part of the definition only; it is neither the sub-order id 11 nor the conversation
// id 13 found in the row's own columns.
domain::SubOrderDefinition sub_order() {
    return {700, "Juniper & Clay", "Alex", "1 Maple Street", {{44, "HB-1", "Bowl", 2, 2500}}, std::nullopt};
}
// The line keeps quantity 2 and unit price 2500 as separate values, with no computed total of
// 5000. The missing note is written as null.
constexpr char const* sub_order_json =
    R"({"order_id":700,"store_name":"Juniper & Clay","recipient_name":"Alex","recipient_address":"1 Maple Street",)"
    R"("lines":[{"supplier_product_id":44,"sku":"HB-1","name":"Bowl","quantity":2,"unit_price_minor":2500}],)"
    R"("note":null})";
// Detail column for a status without extra data. It has a type and no data key, unlike the
// shipment detail, which nests its fields under data.
constexpr char const* none_json = R"({"type":"none"})";
// The definition ProjectionStore::add_sub_order writes.
constexpr char const* seeded_sub_order_json =
    R"({"order_id":1,"store_name":"s","recipient_name":"r","recipient_address":"a","lines":[],"note":null})";

// Captures by value because the seeding runs later, when the subject passed in may be gone.
auto conversation(std::int64_t id, std::string subject) {
    return [=](ProjectionStore& store) { store.add_conversation(id, subject); };
}

// The payload names no sub-order, so the row has to be found through conversation 13. The two
// strings end up as carrier and tracking_number.
domain::VisibleMessage shipped() {
    return message(13, kind::SubOrderStatusChanged{domain::SubOrderStatus::shipped,
                                                   domain::sub_order_status_detail::Shipment{"UPS", "1Z9"}});
}

// Products in a wrong or unknown conversation are refused with different texts, and so are orders
// and sub-orders. An update for an unknown product creates its row, just as a creation would.
std::vector<ProjectorCase> order_cases() {
    // A status change rewrites status, detail and time but leaves the definition as seeded. No
    // transition rule applies: completed may return to preparing, with the detail reset to none. A
    // status for a sub-order that has no row is refused even when its conversation exists.
    return {
        {.name = "Product_updated_before_it_was_created",
         .before = conversation(12, products),
         .message = message(12, kind::SupplierProductUpdated{44, bowl()}),
         .topics = {SupplierProducts},
         .after = {{Table::products, {row(44, bowl_json, message_time_column)}}}},
        {.name = "Product_created_again_replaces_it",
         .before =
             [](ProjectionStore& store) {
                 // Both the old JSON and the earlier time must give way, which shows that a
                 // repeated creation replaces the row instead of being skipped.
                 store.add_conversation(12, products);
                 store.add_product(44, R"({"old":true})", earlier_time);
             },
         .message = message(12, kind::SupplierProductCreated{44, bowl()}),
         .topics = {SupplierProducts},
         .after = {{Table::products, {row(44, bowl_json, message_time_column)}}}},
        {.name = "Product_in_an_order_conversation",
         .before = conversation(12, store_subject("store_orders", 5)),
         .message = message(12, kind::SupplierProductCreated{44, bowl()}),
         .refusal = "product belongs to an invalid conversation"},
        {.name = "Product_in_a_conversation_not_projected",
         .message = message(12, kind::SupplierProductUpdated{44, bowl()}),
         .refusal = "product conversation is not projected"},

        {.name = "Order_uploaded",
         .before = conversation(9, store_subject("store_orders", 5)),
         .message = message(9, kind::OrderUploaded{}),
         .topics = {Conversations}},
        {.name = "Order_uploaded_in_the_default_conversation",
         .before = conversation(9, store_subject("store_default", 5)),
         .message = message(9, kind::OrderUploaded{}),
         .refusal = "order belongs to an invalid conversation"},
        {.name = "Order_uploaded_in_a_conversation_not_projected",
         .message = message(9, kind::OrderUploaded{}),
         .refusal = "order conversation is not projected"},

        {.name = "Sub_order_created",
         .before = conversation(13, sub_order_11),
         .message = message(13, kind::SubOrderCreated{sub_order()}),
         .topics = {Conversations, SubOrders},
         .after = {{Table::sub_orders,
                    {row(11, 13, sub_order_json, "pending", none_json, message_time_column)}}}},
        {.name = "Sub_order_created_again_starts_over",
         .before =
             [](ProjectionStore& store) {
                 // Starting from shipped proves the reset: the second creation brings the status
                 // back to pending, the detail to none and the definition to the one in the
                 // message.
                 store.add_conversation(13, sub_order_11);
                 store.add_sub_order(11, 13, "shipped");
             },
         .message = message(13, kind::SubOrderCreated{sub_order()}),
         .topics = {Conversations, SubOrders},
         .after = {{Table::sub_orders,
                    {row(11, 13, sub_order_json, "pending", none_json, message_time_column)}}}},
        {.name = "Sub_order_created_beside_another_of_its_conversation",
         .before =
             [](ProjectionStore& store) {
                 // Sub-order 10 already holds conversation 13, so inserting 11 collides on the
                 // conversation and not on its id. The expected text is SQLite's own, so renaming
                 // the table or column changes it.
                 store.add_conversation(13, sub_order_11);
                 store.add_sub_order(10, 13, "pending");
             },
         .message = message(13, kind::SubOrderCreated{sub_order()}),
         .refusal = "UNIQUE constraint failed: sub_order_projection.conversation_id"},
        {.name = "Sub_order_created_in_a_store_conversation",
         .before = conversation(13, store_subject("store_orders", 5)),
         .message = message(13, kind::SubOrderCreated{sub_order()}),
         .refusal = "SubOrderCreated belongs to an invalid conversation"},
        {.name = "Sub_order_created_in_a_conversation_not_projected",
         .message = message(13, kind::SubOrderCreated{sub_order()}),
         .refusal = "sub-order conversation is not projected"},

        {.name = "Sub_order_shipped",
         .before = [](ProjectionStore& store) { store.add_sub_order(11, 13, "pending"); },
         .message = shipped(),
         .topics = {Conversations, SubOrders},
         .after = {{Table::sub_orders,
                    {row(11, 13, seeded_sub_order_json, "shipped",
                         R"({"type":"shipment","data":{"carrier":"UPS","tracking_number":"1Z9"}})",
                         message_time_column)}}}},
        {.name = "Sub_order_back_from_completed_to_preparing",
         .before = [](ProjectionStore& store) { store.add_sub_order(11, 13, "completed"); },
         .message = message(13, kind::SubOrderStatusChanged{domain::SubOrderStatus::preparing,
                                                            domain::sub_order_status_detail::None{}}),
         .topics = {Conversations, SubOrders},
         .after = {{Table::sub_orders,
                    {row(11, 13, seeded_sub_order_json, "preparing", none_json, message_time_column)}}}},
        {.name = "Sub_order_status_before_creation",
         .before = conversation(13, sub_order_11),
         .message = shipped(),
         .refusal = "sub-order status arrived before creation"},
    };
}

using ProjectorOrders = ProjectorTable;

// Runs once per entry of order_cases(); a new message kind needs a new entry there, not another
// body.
TEST_P(ProjectorOrders, GivesTheRowsAndTopicsOrTheRefusal) {
    apply_and_check();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProjectorOrders, ::testing::ValuesIn(order_cases()), case_name);

} // namespace
