#include "database/LocalSchema.h"

#include "database/SyncedMessages.h"
#include "domain/Payloads.h"
#include "json/JsonReadError.h"
#include "sqlite/Transaction.h"
#include <optional>
#include <vector>

namespace storvane::database {

std::string_view const LOCAL_SCHEMA_SQL =
    R"sql(-- Development uses a hard-reset local schema instead of compatibility migrations.
BEGIN;
DROP TABLE IF EXISTS rebuilt_projection;
DROP TABLE IF EXISTS current_user_projection;
DROP TABLE IF EXISTS notification_projection;
DROP TABLE IF EXISTS bill_projection;
DROP TABLE IF EXISTS supplier_product_projection;
DROP TABLE IF EXISTS product_category_cache;
DROP TABLE IF EXISTS product_category_sync_progress;
DROP TABLE IF EXISTS sub_order_projection;
DROP TABLE IF EXISTS billing_account_projection;
DROP TABLE IF EXISTS conversation_member_projection;
DROP TABLE IF EXISTS conversation_read_state;
DROP TABLE IF EXISTS conversation_projection;
DROP TABLE IF EXISTS store_projection;
DROP TABLE IF EXISTS pending_store_projection;
DROP TABLE IF EXISTS store_group_projection;
DROP TABLE IF EXISTS projection_meta;
DROP TABLE IF EXISTS message_sync_progress;
DROP TABLE IF EXISTS synced_messages;
DROP TABLE IF EXISTS sync_cursor;
DROP TABLE IF EXISTS local_session;

CREATE TABLE local_session (
    slot INTEGER PRIMARY KEY CHECK (slot = 1),
    token TEXT NOT NULL,
    expires_at TEXT NOT NULL,
    role TEXT NOT NULL
);

CREATE TABLE synced_messages (
    inbox_id INTEGER PRIMARY KEY,
    message_id TEXT NOT NULL UNIQUE,
    message_json JSONB NOT NULL
);

CREATE TABLE conversation_projection (
    conversation_id INTEGER PRIMARY KEY,
    subject_json JSONB NOT NULL,
    context_json JSONB NOT NULL,
    is_closed INTEGER NOT NULL DEFAULT 0 CHECK (is_closed IN (0, 1))
);

CREATE TABLE conversation_read_state (
    conversation_id INTEGER PRIMARY KEY,
    last_read_inbox_id INTEGER NOT NULL
);

CREATE TABLE conversation_member_projection (
    conversation_id INTEGER NOT NULL,
    user_id TEXT NOT NULL,
    metadata_json JSONB NOT NULL,
    profile_json JSONB,
    PRIMARY KEY (conversation_id, user_id)
);

CREATE TABLE current_user_projection (
    slot INTEGER PRIMARY KEY CHECK (slot = 1),
    role TEXT NOT NULL,
    profile_json JSONB NOT NULL,
    balance_minor INTEGER NOT NULL DEFAULT 0,
    frozen_amount_minor INTEGER NOT NULL DEFAULT 0 CHECK (frozen_amount_minor >= 0),
    credit_limit_minor INTEGER NOT NULL DEFAULT 0 CHECK (credit_limit_minor >= 0)
);

CREATE TABLE pending_store_projection (
    store_id INTEGER PRIMARY KEY,
    definition_json JSONB NOT NULL,
    status TEXT NOT NULL,
    category_ids_json JSONB NOT NULL DEFAULT '[]',
    conversation_id INTEGER NOT NULL UNIQUE
);

CREATE TABLE store_projection (
    store_id INTEGER PRIMARY KEY,
    definition_json JSONB NOT NULL,
    status TEXT NOT NULL,
    category_ids_json JSONB NOT NULL DEFAULT '[]',
    conversation_id INTEGER NOT NULL UNIQUE
);

CREATE TABLE store_group_projection (
    group_id INTEGER PRIMARY KEY,
    store_id INTEGER NOT NULL,
    group_json JSONB NOT NULL
);

CREATE TABLE notification_projection (
    message_id TEXT PRIMARY KEY,
    notification_json JSONB NOT NULL,
    created_at TEXT NOT NULL,
    is_read INTEGER NOT NULL DEFAULT 0 CHECK (is_read IN (0, 1))
);

CREATE TABLE bill_projection (
    bill_id INTEGER PRIMARY KEY,
    bill_json JSONB NOT NULL
);

CREATE TABLE supplier_product_projection (
    product_id INTEGER PRIMARY KEY,
    definition_json JSONB NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE product_category_cache (
    category_id INTEGER PRIMARY KEY,
    category_json JSONB NOT NULL
);

CREATE TABLE product_category_sync_progress (
    slot INTEGER PRIMARY KEY CHECK (slot = 1),
    last_revision INTEGER NOT NULL
);
INSERT INTO product_category_sync_progress (slot, last_revision) VALUES (1, 0);

CREATE TABLE sub_order_projection (
    sub_order_id INTEGER PRIMARY KEY,
    conversation_id INTEGER NOT NULL UNIQUE,
    definition_json JSONB NOT NULL,
    status TEXT NOT NULL,
    status_detail_json JSONB NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE message_sync_progress (
    slot INTEGER PRIMARY KEY CHECK (slot = 1),
    last_inbox_id INTEGER NOT NULL
);
INSERT INTO message_sync_progress (slot, last_inbox_id) VALUES (1, 0);

PRAGMA user_version = 22;
COMMIT;
)sql";

namespace {

// Beside the script's layout, and derived from what it holds:
// - what the conversation list and the read marker need of each stored
//   message, in columns of its own beside its JSON (see SyncedMessages.h),
//   with an index by conversation and inbox id that holds them all, so that
//   neither reads every stored message. The pass writes them with each
//   message; rows of a build that did not are filled in here, and a build
//   that does not know the columns keeps working (its statements name
//   their columns);
// - an index of the member rows that have no profile yet, by user: the
//   synchronisation looks for them, and a fetched profile goes into every
//   row of its user, whatever the conversation.
struct AddedColumn {
    std::string_view name;
    std::string_view add;
};
constexpr AddedColumn message_columns[] = {
    {"conversation_id", "ALTER TABLE synced_messages ADD COLUMN conversation_id INTEGER"},
    {"displayed", "ALTER TABLE synced_messages ADD COLUMN displayed INTEGER"},
    {"author_user_id", "ALTER TABLE synced_messages ADD COLUMN author_user_id TEXT"},
    {"created_at_ns", "ALTER TABLE synced_messages ADD COLUMN created_at_ns INTEGER"},
};
constexpr std::string_view message_column_sql =
    "SELECT 1 FROM pragma_table_info('synced_messages') WHERE name = ?1";
constexpr std::string_view index_messages_sql =
    "CREATE INDEX IF NOT EXISTS synced_messages_by_conversation ON synced_messages "
    "(conversation_id, inbox_id, displayed, author_user_id, created_at_ns)";
constexpr std::string_view index_members_sql = "CREATE INDEX IF NOT EXISTS conversation_members_without_profile ON "
                                               "conversation_member_projection (user_id) WHERE profile_json IS NULL";
// Text that does not read as a message keeps no columns; it is tried again
// at the next opening.
constexpr std::string_view unfilled_messages_sql =
    "SELECT inbox_id, message_json FROM synced_messages WHERE displayed IS NULL";
constexpr std::string_view fill_message_sql =
    "UPDATE synced_messages SET conversation_id = ?1, displayed = ?2, author_user_id = ?3, created_at_ns = ?4 "
    "WHERE inbox_id = ?5";

sqlite::Status fill_message_columns(sqlite::Connection& connection) {
    std::vector<SyncedMessageRow> filled;
    {
        auto query = SV_TRY(connection.prepare(unfilled_messages_sql));
        while (SV_TRY(query.step())) {
            auto message = domain::parse_visible_message_column(SV_TRY(query.column_text_view(1)));
            if (!message) continue;
            auto row = synced_message_row(*message);
            row.inbox_id = SV_TRY(query.column_int64(0));
            filled.push_back(std::move(row));
        }
    }
    for (auto const& row : filled)
        SV_CHECK(connection.execute(fill_message_sql, row.conversation_id, std::int64_t{row.displayed},
                                    row.author_user_id, row.created_at_ns, row.inbox_id));
    return {};
}

sqlite::Status add_to_layout(sqlite::Connection& connection) {
    auto transaction = SV_TRY(sqlite::Transaction::begin_immediate(connection));
    for (auto const& column : message_columns) {
        bool present = false;
        {
            auto query = SV_TRY(connection.prepare(message_column_sql, column.name));
            present = SV_TRY(query.step());
        }
        if (!present) SV_CHECK(connection.execute(column.add));
    }
    SV_CHECK(connection.execute(index_messages_sql));
    SV_CHECK(fill_message_columns(connection));
    SV_CHECK(connection.execute(index_members_sql));
    return transaction.commit();
}

} // namespace

sqlite::Status prepare_local_schema(sqlite::Connection& connection) {
    std::optional<std::int64_t> stored_version;
    {
        auto query = SV_TRY(connection.prepare("PRAGMA user_version"));
        if (SV_TRY(query.step())) stored_version = SV_TRY(query.column_int64(0));
    }
    if (stored_version && *stored_version > LOCAL_SCHEMA_VERSION) return {};
    if (!stored_version || *stored_version < LOCAL_SCHEMA_VERSION)
        SV_CHECK(connection.execute_script(LOCAL_SCHEMA_SQL));
    return add_to_layout(connection);
}

} // namespace storvane::database
