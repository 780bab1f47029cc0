/*
 * Reads the supplier's products and sub-orders from their projection tables, and finds the product
 * workspace among the conversation summaries. Unread counts are not a column of the sub-order
 * table: they come from the conversation list, are gathered into a map and are then joined to the
 * sub-orders by conversation id. Any column that does not parse ends the load with an error,
 * without a partial list.
 */
#include "database/SupplierQueries.h"

#include <algorithm>

#include "base/Try.h"
#include "database/ColumnValues.h"
#include "database/ConversationQueries.h"
#include "domain/Payloads.h"

namespace storvane::database {

namespace {

// Carries the time parser's own error over into a store error, so that a malformed time fails the
// load like any other bad column.
StoreResult<time::Timestamp> parse_time_column(std::string_view text) {
    auto instant = time::parse_rfc3339(text);
    if (!instant) return refuse(std::move(instant).error());
    return *instant;
}

} // namespace

StoreResult<std::vector<SupplierProductProjection>> load_supplier_products(sqlite::Connection& connection) {
    std::vector<SupplierProductProjection> products;
    auto query = SV_TRY(connection.prepare("SELECT product_id, definition_json, updated_at FROM "
                                           "supplier_product_projection ORDER BY product_id DESC"));
    while (SV_TRY(query.step())) {
        SupplierProductProjection product;
        product.product_id = SV_TRY(query.column_int64(0));
        product.definition =
            SV_TRY(domain::parse_supplier_product_definition_column(SV_TRY(query.column_text_view(1))));
        product.updated_at = SV_TRY(parse_time_column(SV_TRY(query.column_text_view(2))));
        products.push_back(std::move(product));
    }
    return products;
}

StoreResult<std::vector<SubOrderProjection>> load_sub_orders(sqlite::Connection& connection,
                                                             UnreadCounts const& unread) {
    std::vector<SubOrderProjection> sub_orders;
    // The times are compared as text, which matches time order only while the rows share one
    // format and offset: 10:00+02:00 sorts after 09:00Z, though it is the earlier instant. Rows
    // with equal times come in no fixed order.
    auto query =
        SV_TRY(connection.prepare("SELECT sub_order_id, conversation_id, definition_json, status, "
                                  "status_detail_json, updated_at FROM sub_order_projection ORDER BY "
                                  "updated_at DESC"));
    while (SV_TRY(query.step())) {
        SubOrderProjection sub_order;
        sub_order.sub_order_id = SV_TRY(query.column_int64(0));
        sub_order.conversation_id = SV_TRY(query.column_int64(1));
        sub_order.definition =
            SV_TRY(domain::parse_sub_order_definition_column(SV_TRY(query.column_text_view(2))));
        sub_order.status =
            SV_TRY(parse_enum_column<domain::SubOrderStatus>(SV_TRY(query.column_text_view(3))));
        sub_order.status_detail =
            SV_TRY(domain::parse_sub_order_status_detail_column(SV_TRY(query.column_text_view(4))));
        sub_order.updated_at = SV_TRY(parse_time_column(SV_TRY(query.column_text_view(5))));
        // Looked up with find because the map is const; without an entry the count keeps its
        // initial 0.
        if (auto count = unread.find(sub_order.conversation_id); count != unread.end())
            sub_order.unread_count = count->second;
        sub_orders.push_back(std::move(sub_order));
    }
    return sub_orders;
}

StoreResult<std::vector<SubOrderProjection>>
load_sub_orders_with_unread_counts(sqlite::Connection& connection) {
    UnreadCounts unread;
    // The map is complete before the sub-orders are queried. These are separate reads without a
    // shared transaction, so a write between them may show in the sub-orders but not in the
    // counts. Should a conversation id come twice, emplace keeps the first count.
    for (auto const& summary : SV_TRY(load_conversation_summaries(connection)))
        unread.emplace(summary.conversation_id, summary.unread_count);
    return load_sub_orders(connection, unread);
}

StoreResult<std::optional<std::int64_t>>
load_product_workspace_conversation_id(sqlite::Connection& connection) {
    // Goes through the loaded summaries, as the subject is matched by its variant type. An empty
    // result means no such conversation, while a list that fails to load is an error.
    auto const summaries = SV_TRY(load_conversation_summaries(connection));
    auto found = std::ranges::find_if(summaries, [](ConversationSummary const& summary) {
        return std::holds_alternative<domain::conversation_subject::SupplierProducts>(summary.subject);
    });
    if (found == summaries.end()) return std::nullopt;
    return found->conversation_id;
}

} // namespace storvane::database
