/*
 * Reads rows of the projection and cache tables back into domain values. Each loader prepares a
 * single statement, steps through it and parses the enum and JSON columns on the way. The first
 * error ends the call, so one row that does not parse discards the rows gathered before it.
 * Nothing is written and no state is kept between calls.
 */
#include "database/StoreQueries.h"

#include "base/Try.h"
#include "database/ColumnValues.h"
#include "domain/Payloads.h"

namespace storvane::database {

StoreResult<std::optional<LocalUser>> load_current_user(sqlite::Connection& connection) {
    auto query =
        SV_TRY(connection.prepare("SELECT role, profile_json FROM current_user_projection WHERE slot = 1"));
    // A missing row is a valid answer and gives an empty optional; a role or profile that does not
    // parse is an error instead.
    if (!SV_TRY(query.step())) return std::nullopt;
    LocalUser user;
    user.role = SV_TRY(parse_enum_column<domain::UserRole>(SV_TRY(query.column_text_view(0))));
    user.profile = SV_TRY(domain::parse_user_profile_column(SV_TRY(query.column_text_view(1))));
    return user;
}

StoreResult<std::vector<domain::ProductCategory>> load_product_categories(sqlite::Connection& connection) {
    std::vector<domain::ProductCategory> categories;
    auto query =
        SV_TRY(connection.prepare("SELECT category_json FROM product_category_cache ORDER BY category_id"));
    while (SV_TRY(query.step()))
        categories.push_back(
            SV_TRY(domain::parse_product_category_column(SV_TRY(query.column_text_view(0)))));
    return categories;
}

StoreResult<std::vector<ProjectedStore>> load_stores(sqlite::Connection& connection) {
    std::vector<ProjectedStore> stores;
    // UNION ALL removes no duplicates, so the first NOT EXISTS does it: with store 7 in both
    // tables, only its store_projection row comes out. The second condition admits pending rows
    // when slot 1 is empty or holds a merchant. The final ORDER BY sorts both halves together.
    auto query = SV_TRY(connection.prepare(
        "SELECT store_id, definition_json, status, category_ids_json, conversation_id FROM store_projection "
        "UNION "
        "ALL SELECT p.store_id, p.definition_json, p.status, p.category_ids_json, p.conversation_id FROM "
        "pending_store_projection p WHERE NOT EXISTS (SELECT 1 FROM store_projection s WHERE s.store_id = "
        "p.store_id) AND (NOT EXISTS (SELECT 1 FROM current_user_projection WHERE slot = 1) OR EXISTS "
        "(SELECT 1 "
        "FROM current_user_projection WHERE slot = 1 AND role = 'merchant')) ORDER BY store_id"));
    while (SV_TRY(query.step())) {
        ProjectedStore store;
        store.store_id = SV_TRY(query.column_int64(0));
        store.definition = SV_TRY(domain::parse_store_definition_column(SV_TRY(query.column_text_view(1))));
        store.status = SV_TRY(parse_enum_column<StoreSetupStatus>(SV_TRY(query.column_text_view(2))));
        store.category_ids = SV_TRY(domain::parse_id_list_column(SV_TRY(query.column_text_view(3))));
        store.conversation_id = SV_TRY(query.column_int64(4));
        stores.push_back(std::move(store));
    }
    return stores;
}

} // namespace storvane::database
