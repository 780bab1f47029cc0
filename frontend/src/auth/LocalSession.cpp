#include "auth/LocalSession.h"

#include <array>
#include <string_view>

#include "base/Try.h"
#include "database/ColumnValues.h"
#include "json/PlainEnum.h"
#include "sqlite/Transaction.h"

namespace storvane::auth {

namespace {

// The data of the signed-in account. The synchronisation rebuilds all of it
// from the first inbox entry after a change of account. Bills, store groups,
// sub-orders and supplier products are cleared too: kept, they would show
// the previous account's records to the next one, and the rebuild would
// meet their ids again. The product categories are the same for every
// account and stay, with their revision.
constexpr std::array<std::string_view, 14> account_data_deletes{
    "DELETE FROM synced_messages",
    "DELETE FROM conversation_activity",
    "DELETE FROM conversation_unread_by_author",
    "DELETE FROM conversation_projection",
    "DELETE FROM conversation_member_projection",
    "DELETE FROM conversation_read_state",
    "DELETE FROM current_user_projection",
    "DELETE FROM notification_projection",
    "DELETE FROM store_projection",
    "DELETE FROM pending_store_projection",
    "DELETE FROM bill_projection",
    "DELETE FROM store_group_projection",
    "DELETE FROM sub_order_projection",
    "DELETE FROM supplier_product_projection",
};

constexpr std::string_view reset_cursor = "UPDATE message_sync_progress SET last_inbox_id = 0 WHERE slot = 1";

sqlite::Status clear_account_data(sqlite::Connection& connection) {
    for (auto statement : account_data_deletes)
        SV_CHECK(connection.execute(statement));
    SV_CHECK(connection.execute(reset_cursor));
    return {};
}

} // namespace

database::StoreResult<std::optional<StoredSession>> read_local_session(sqlite::Connection& connection,
                                                                       TokenVault const& vault) {
    auto query = SV_TRY(connection.prepare("SELECT token, role FROM local_session WHERE slot = 1"));
    if (!SV_TRY(query.step())) return std::nullopt;
    auto const sealed = SV_TRY(query.column_text(0));
    auto const role =
        SV_TRY(database::parse_enum_column<domain::UserRole>(SV_TRY(query.column_text_view(1))));
    StoredSession stored{std::nullopt, role};
    if (auto token = vault.open(sealed)) stored.token = std::move(*token);
    return stored;
}

database::StoreStatus delete_local_session(sqlite::Connection& connection) {
    SV_CHECK(connection.execute("DELETE FROM local_session"));
    return {};
}

database::StoreStatus store_new_session(sqlite::Connection& connection, TokenVault const& vault,
                                        domain::AuthResponse const& session) {
    auto sealed = vault.seal(session.token);
    if (!sealed) return database::refuse(std::move(sealed.error().message));
    auto transaction = SV_TRY(sqlite::Transaction::begin_immediate(connection));
    SV_CHECK(clear_account_data(connection));
    SV_CHECK(
        connection.execute("INSERT INTO local_session (slot, token, expires_at, role) VALUES (1, ?1, ?2, ?3) "
                           "ON CONFLICT(slot) DO UPDATE SET token = excluded.token, "
                           "expires_at = excluded.expires_at, role = excluded.role",
                           std::string_view(*sealed), database::column_time_text(session.expires_at),
                           json::wire_name(session.role)));
    SV_CHECK(transaction.commit());
    return {};
}

database::StoreStatus clear_local_session(sqlite::Connection& connection) {
    auto transaction = SV_TRY(sqlite::Transaction::begin_immediate(connection));
    SV_CHECK(connection.execute("DELETE FROM local_session"));
    SV_CHECK(clear_account_data(connection));
    SV_CHECK(transaction.commit());
    return {};
}

} // namespace storvane::auth
