// The projector's arms for suppliers' products, merchants' uploaded orders
// and the sub-orders that suppliers fulfil.

#include "base/Try.h"
#include "database/ColumnValues.h"
#include "database/ProjectorArms.h"
#include "domain/Payloads.h"
#include "json/PlainEnum.h"

namespace storvane::database {

using enum ProjectionTopic;
namespace subject = domain::conversation_subject;

namespace {

// Created and updated products are written alike: the latest one wins.
ArmResult upsert_product(ProjectionInput const& input, std::int64_t product_id,
                         domain::SupplierProductDefinition const& definition) {
    SV_TRY(require_subject<subject::SupplierProducts>(input, "product conversation is not projected",
                                                      "product belongs to an invalid conversation"));
    SV_TRY(input.connection.execute(
        "INSERT INTO supplier_product_projection (product_id, definition_json, updated_at) VALUES (?1, ?2, "
        "?3) ON "
        "CONFLICT(product_id) DO UPDATE SET definition_json = excluded.definition_json, updated_at = "
        "excluded.updated_at",
        product_id, domain::supplier_product_definition_to_json(definition),
        column_time_text(input.message.created_at)));
    return ProjectionTopicSet{SupplierProducts};
}

} // namespace

ArmResult project(ProjectionInput const& input, kind::SupplierProductCreated const& payload) {
    return upsert_product(input, payload.product_id, payload.definition);
}

ArmResult project(ProjectionInput const& input, kind::SupplierProductUpdated const& payload) {
    return upsert_product(input, payload.product_id, payload.definition);
}

// An order writes no table; it shows in its store's order conversation.
ArmResult project(ProjectionInput const& input, kind::OrderUploaded const&) {
    SV_TRY(require_subject<subject::StoreOrders>(input, "order conversation is not projected",
                                                 "order belongs to an invalid conversation"));
    return ProjectionTopicSet{Conversations};
}

// The sub-order is the one that its conversation is about. A sub-order that
// exists starts again from "pending" and keeps its conversation.
ArmResult project(ProjectionInput const& input, kind::SubOrderCreated const& payload) {
    auto sub_order =
        SV_TRY(require_subject_kind<subject::SubOrder>(input, "sub-order conversation is not projected",
                                                       "SubOrderCreated belongs to an invalid conversation"));
    SV_TRY(input.connection.execute(
        "INSERT INTO sub_order_projection (sub_order_id, conversation_id, definition_json, status, "
        "status_detail_json, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(sub_order_id) DO UPDATE "
        "SET "
        "definition_json = excluded.definition_json, status = excluded.status, status_detail_json = "
        "excluded.status_detail_json, updated_at = excluded.updated_at",
        sub_order.sub_order_id, input.conversation_id(),
        domain::sub_order_definition_to_json(payload.definition),
        json::wire_name(domain::SubOrderStatus::pending),
        domain::sub_order_status_detail_to_json(domain::sub_order_status_detail::None{}),
        column_time_text(input.message.created_at)));
    return ProjectionTopicSet{Conversations, SubOrders};
}

// Statuses are taken in any order; the sub-order is found by its conversation.
ArmResult project(ProjectionInput const& input, kind::SubOrderStatusChanged const& payload) {
    auto changed = SV_TRY(input.connection.execute(
        "UPDATE sub_order_projection SET status = ?1, status_detail_json = ?2, updated_at = ?3 WHERE "
        "conversation_id = ?4",
        json::wire_name(payload.status), domain::sub_order_status_detail_to_json(payload.detail),
        column_time_text(input.message.created_at), input.conversation_id()));
    if (changed != 1) return refuse("sub-order status arrived before creation");
    return ProjectionTopicSet{Conversations, SubOrders};
}

} // namespace storvane::database
