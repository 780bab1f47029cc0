#include "database/LocalSchema.h"

#include "json/JsonReadError.h"
#include <optional>
#include <string>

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

// Opening a conversation marks it read at its newest message: the messages
// of one conversation, newest first, without reading every stored message.
std::string const& local_indexes_sql() {
    static std::string const sql = "CREATE INDEX IF NOT EXISTS synced_messages_by_conversation ON synced_messages (" +
                                   std::string(MESSAGE_CONVERSATION_SQL) + ", inbox_id);";
    return sql;
}

} // namespace

sqlite::Status prepare_local_schema(sqlite::Connection& connection) {
    std::optional<std::int64_t> stored_version;
    {
        auto query = SV_TRY(connection.prepare("PRAGMA user_version"));
        if (SV_TRY(query.step())) stored_version = SV_TRY(query.column_int64(0));
    }
    if (stored_version && *stored_version > LOCAL_SCHEMA_VERSION) return {};
    if (!stored_version || *stored_version < LOCAL_SCHEMA_VERSION) SV_CHECK(connection.execute_script(LOCAL_SCHEMA_SQL));
    return connection.execute_script(local_indexes_sql());
}

} // namespace storvane::database
