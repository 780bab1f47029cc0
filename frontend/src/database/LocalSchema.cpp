#include "database/LocalSchema.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Try.h"
#include "database/SyncedMessages.h"
#include "domain/Payloads.h"
#include "sqlite/Transaction.h"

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
DROP TABLE IF EXISTS conversation_activity;
DROP TABLE IF EXISTS conversation_unread_by_author;
DROP TABLE IF EXISTS projection_change_count;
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
// - each conversation's activity, what the conversation list shows of its
//   displayed messages, so that the list reads a row per conversation and
//   not every message (which a pass that commits page after page would
//   make it read again from the file each time). A trigger keeps it with
//   every insert, in the insert's own transaction; it is worked out again
//   from the messages whenever rows are filled in, as a build that did not
//   keep it may have written them. Which messages are the viewer's own is
//   known only when the list is read: the activity keeps, per conversation
//   and author, the displayed messages after the conversation's read
//   position (after inbox id 0 while it has none), so that the unread
//   counts cost the conversations, not their messages. Triggers keep them
//   with every insert of a message and every move of a read position, and
//   they are worked out again with the activity;
// - an index of the member rows that have no profile yet, by user: the
//   synchronisation looks for them, and a fetched profile goes into every
//   row of its user, whatever the conversation.
// All of it is made in one transaction, at the upgrade of a file that lacks
// it or holds rows without their columns; a file that has it all is opened
// with the version query alone, so that a start does not grow with the
// inbox and a file that cannot be written still opens.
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
constexpr std::string_view index_members_sql =
    "CREATE INDEX IF NOT EXISTS conversation_members_without_profile ON "
    "conversation_member_projection (user_id) WHERE profile_json IS NULL";
// Rows that no build with the columns has looked at: both unknown.
constexpr std::string_view unfilled_messages_sql =
    "SELECT inbox_id, message_json FROM synced_messages WHERE conversation_id IS NULL AND displayed IS NULL";
// Text that does not read as a message keeps the conversation that its JSON
// names, if any, with displayed unknown: it fails the reads of that
// conversation only. Without one it belongs to no conversation.
constexpr std::string_view fill_unreadable_sql =
    "UPDATE synced_messages SET "
    "conversation_id = CASE WHEN json_valid(message_json) AND json_type(message_json, '$.conversation_id') = "
    "'integer' THEN json_extract(message_json, '$.conversation_id') END, "
    "displayed = CASE WHEN json_valid(message_json) AND json_type(message_json, '$.conversation_id') = "
    "'integer' THEN NULL ELSE 0 END "
    "WHERE inbox_id = ?1";
constexpr std::string_view fill_message_sql = "UPDATE synced_messages SET conversation_id = ?1, displayed = "
                                              "?2, author_user_id = ?3, created_at_ns = ?4 "
                                              "WHERE inbox_id = ?5";

constexpr std::string_view activity_table_sql = R"sql(CREATE TABLE IF NOT EXISTS conversation_activity (
    conversation_id INTEGER PRIMARY KEY,
    inbox_count INTEGER NOT NULL, -- those that came through the inbox (inbox id above 0)
    untimed_count INTEGER NOT NULL, -- those whose time is not kept beside them
    latest_created_at_ns INTEGER
))sql";
constexpr std::string_view activity_trigger_sql =
    R"sql(CREATE TRIGGER IF NOT EXISTS conversation_activity_of_inserted_message AFTER INSERT ON synced_messages
WHEN NEW.displayed = 1 AND NEW.conversation_id IS NOT NULL BEGIN
    INSERT INTO conversation_activity (conversation_id, inbox_count, untimed_count, latest_created_at_ns)
    VALUES (NEW.conversation_id, NEW.inbox_id > 0, NEW.created_at_ns IS NULL, NEW.created_at_ns)
    ON CONFLICT (conversation_id) DO UPDATE SET
        inbox_count = inbox_count + excluded.inbox_count,
        untimed_count = untimed_count + excluded.untimed_count,
        latest_created_at_ns = CASE WHEN latest_created_at_ns IS NULL
                                      OR excluded.latest_created_at_ns > latest_created_at_ns
                                    THEN excluded.latest_created_at_ns ELSE latest_created_at_ns END;
END)sql";
constexpr std::string_view clear_activity_sql = "DELETE FROM conversation_activity";
constexpr std::string_view fill_activity_sql =
    "INSERT INTO conversation_activity (conversation_id, inbox_count, untimed_count, latest_created_at_ns) "
    "SELECT "
    "conversation_id, count(*) FILTER (WHERE inbox_id > 0), count(*) - count(created_at_ns), "
    "max(created_at_ns) "
    "FROM synced_messages WHERE displayed = 1 AND conversation_id IS NOT NULL GROUP BY conversation_id";
// A message without an author is kept under the empty text, which no user
// id is: a key of the table cannot hold NULL as one value.
constexpr std::string_view unread_table_sql = R"sql(CREATE TABLE IF NOT EXISTS conversation_unread_by_author (
    conversation_id INTEGER NOT NULL,
    author_user_id TEXT NOT NULL,
    after_read_count INTEGER NOT NULL,
    PRIMARY KEY (conversation_id, author_user_id)
) WITHOUT ROWID)sql";
constexpr std::string_view unread_message_trigger_sql =
    R"sql(CREATE TRIGGER IF NOT EXISTS conversation_unread_of_inserted_message AFTER INSERT ON synced_messages
WHEN NEW.displayed = 1 AND NEW.conversation_id IS NOT NULL AND NEW.inbox_id > coalesce(
    (SELECT last_read_inbox_id FROM conversation_read_state WHERE conversation_id = NEW.conversation_id), 0)
BEGIN
    INSERT INTO conversation_unread_by_author (conversation_id, author_user_id, after_read_count)
    VALUES (NEW.conversation_id, coalesce(NEW.author_user_id, ''), 1)
    ON CONFLICT (conversation_id, author_user_id) DO UPDATE SET after_read_count = after_read_count + 1;
END)sql";
// A read position that comes, moves or goes counts its conversation's
// messages after it again, in the index of messages by conversation: a
// position moves to the latest message, so those are few. `when` keeps a
// recount from running where it has nothing to do.
struct Recount {
    std::string_view conversation;
    std::string_view position;
    std::string_view when = "1";
};

std::string recount_unread_sql(Recount const& recount) {
    auto const conversation = std::string(recount.conversation);
    auto const when = std::string(recount.when);
    return "DELETE FROM conversation_unread_by_author WHERE conversation_id = " + conversation + " AND " +
           when +
           ";\nINSERT INTO conversation_unread_by_author (conversation_id, author_user_id, after_read_count) "
           "SELECT conversation_id, coalesce(author_user_id, ''), count(*) FROM synced_messages WHERE "
           "conversation_id = " +
           conversation + " AND inbox_id > " + std::string(recount.position) + " AND displayed = 1 AND " +
           when + " GROUP BY coalesce(author_user_id, '');\n";
}

struct ReadMarkTrigger {
    std::string_view name;
    std::string_view event;
    std::vector<Recount> recounts;
};

std::vector<ReadMarkTrigger> const& read_mark_triggers() {
    static std::vector<ReadMarkTrigger> const triggers{
        {"conversation_unread_of_inserted_read_mark",
         "INSERT",
         {{"NEW.conversation_id", "NEW.last_read_inbox_id"}}},
        {"conversation_unread_of_moved_read_mark",
         "UPDATE",
         {{"OLD.conversation_id", "0", "OLD.conversation_id IS NOT NEW.conversation_id"},
          {"NEW.conversation_id", "NEW.last_read_inbox_id"}}},
        {"conversation_unread_of_deleted_read_mark", "DELETE", {{"OLD.conversation_id", "0"}}},
    };
    return triggers;
}

std::string read_mark_trigger_sql(ReadMarkTrigger const& trigger) {
    auto sql = "CREATE TRIGGER IF NOT EXISTS " + std::string(trigger.name) + " AFTER " +
               std::string(trigger.event) + " ON conversation_read_state BEGIN\n";
    for (auto const& recount : trigger.recounts)
        sql += recount_unread_sql(recount);
    return sql + "END";
}

// Kept by a build that counted the viewer's messages from the messages.
constexpr std::string_view drop_own_messages_index_sql = "DROP INDEX IF EXISTS synced_messages_by_author";
constexpr std::string_view clear_unread_sql = "DELETE FROM conversation_unread_by_author";
constexpr std::string_view fill_unread_sql =
    "INSERT INTO conversation_unread_by_author (conversation_id, author_user_id, after_read_count) "
    "SELECT m.conversation_id, coalesce(m.author_user_id, ''), count(*) FROM synced_messages m "
    "LEFT JOIN conversation_read_state r ON r.conversation_id = m.conversation_id "
    "WHERE m.displayed = 1 AND m.conversation_id IS NOT NULL "
    "AND m.inbox_id > coalesce(r.last_read_inbox_id, 0) "
    "GROUP BY m.conversation_id, coalesce(m.author_user_id, '')";

// How often the rows that the conversation list keeps between its reads
// have changed: a reader that finds the count it read last can keep what it
// parsed. A count starts at a random value, so that a file made anew does
// not come back to a count read in the one it replaced.
constexpr std::string_view change_count_table_sql = R"sql(CREATE TABLE IF NOT EXISTS projection_change_count (
    name TEXT PRIMARY KEY,
    count INTEGER NOT NULL
) WITHOUT ROWID)sql";

struct CountedTable {
    std::string_view name;
    std::string_view table;
};

constexpr std::array<CountedTable, 2> counted_tables{{
    {"conversations", "conversation_projection"},
    {"members", "conversation_member_projection"},
}};
constexpr std::array<std::string_view, 3> counted_events{"INSERT", "UPDATE", "DELETE"};
// The layout check below counts these triggers.
static_assert(counted_tables.size() * counted_events.size() == 6);

std::string change_count_trigger_name(CountedTable const& counted, std::string_view event) {
    auto name = std::string(counted.name) + "_counted_on_" + std::string(event);
    std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

sqlite::Status add_change_counts(sqlite::Connection& connection) {
    SV_CHECK(connection.execute(change_count_table_sql));
    for (auto const& counted : counted_tables) {
        // Half of a random value: no count of changes reaches the largest
        // integer from there.
        SV_CHECK(connection.execute(
            "INSERT OR IGNORE INTO projection_change_count (name, count) VALUES (?1, random() / 2)",
            counted.name));
        for (auto const event : counted_events)
            SV_CHECK(connection.execute("CREATE TRIGGER IF NOT EXISTS " +
                                        change_count_trigger_name(counted, event) + " AFTER " +
                                        std::string(event) + " ON " + std::string(counted.table) +
                                        " BEGIN UPDATE projection_change_count SET count = count + 1 "
                                        "WHERE name = '" +
                                        std::string(counted.name) + "'; END"));
    }
    return {};
}

// What the version query reads: the version and whether everything above is
// in place. It names the columns, so it does not prepare on a file without
// them, which then needs the upgrade anyway.
constexpr std::string_view version_and_layout_sql =
    "SELECT user_version, EXISTS (SELECT 1 FROM sqlite_schema WHERE type = 'trigger' AND name = "
    "'conversation_activity_of_inserted_message') AND (SELECT count(*) FROM sqlite_schema WHERE type = "
    "'trigger' AND name IN ('conversation_unread_of_inserted_message', "
    "'conversation_unread_of_inserted_read_mark', 'conversation_unread_of_moved_read_mark', "
    "'conversation_unread_of_deleted_read_mark')) = 4 AND (SELECT count(*) FROM sqlite_schema WHERE type = "
    "'trigger' AND name GLOB '*_counted_on_*') = 6 AND NOT EXISTS (SELECT 1 FROM synced_messages WHERE "
    "conversation_id IS NULL AND displayed IS NULL) FROM pragma_user_version";
constexpr std::string_view version_sql = "PRAGMA user_version";

struct StoredLayout {
    std::optional<std::int64_t> version;
    bool complete = false;
};

sqlite::Result<StoredLayout> read_stored_layout(sqlite::Connection& connection) {
    StoredLayout layout;
    if (auto query = connection.prepare(version_and_layout_sql)) {
        if (SV_TRY(query->step())) {
            layout.version = SV_TRY(query->column_int64(0));
            layout.complete = SV_TRY(query->column_int64(1)) != 0;
        }
        return layout;
    }
    auto query = SV_TRY(connection.prepare(version_sql));
    if (SV_TRY(query.step())) layout.version = SV_TRY(query.column_int64(0));
    return layout;
}

sqlite::Status fill_message_columns(sqlite::Connection& connection) {
    std::vector<SyncedMessageRow> filled;
    std::vector<std::int64_t> unreadable;
    {
        auto query = SV_TRY(connection.prepare(unfilled_messages_sql));
        while (SV_TRY(query.step())) {
            auto const inbox_id = SV_TRY(query.column_int64(0));
            auto message = domain::parse_visible_message_column(SV_TRY(query.column_text_view(1)));
            if (!message) {
                unreadable.push_back(inbox_id);
                continue;
            }
            auto row = synced_message_row(*message);
            row.inbox_id = inbox_id;
            filled.push_back(std::move(row));
        }
    }
    for (auto const& row : filled)
        SV_CHECK(connection.execute(fill_message_sql, row.conversation_id, std::int64_t{row.displayed},
                                    row.author_user_id, row.created_at_ns, row.inbox_id));
    for (auto const inbox_id : unreadable)
        SV_CHECK(connection.execute(fill_unreadable_sql, inbox_id));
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
    SV_CHECK(connection.execute(activity_table_sql));
    SV_CHECK(connection.execute(activity_trigger_sql));
    SV_CHECK(connection.execute(clear_activity_sql));
    SV_CHECK(connection.execute(fill_activity_sql));
    SV_CHECK(connection.execute(unread_table_sql));
    SV_CHECK(connection.execute(unread_message_trigger_sql));
    for (auto const& trigger : read_mark_triggers())
        SV_CHECK(connection.execute(read_mark_trigger_sql(trigger)));
    SV_CHECK(connection.execute(clear_unread_sql));
    SV_CHECK(connection.execute(fill_unread_sql));
    SV_CHECK(connection.execute(drop_own_messages_index_sql));
    SV_CHECK(connection.execute(index_members_sql));
    SV_CHECK(add_change_counts(connection));
    return transaction.commit();
}

} // namespace

sqlite::Status prepare_local_schema(sqlite::Connection& connection) {
    auto const stored = SV_TRY(read_stored_layout(connection));
    if (stored.version && *stored.version > LOCAL_SCHEMA_VERSION) return {};
    if (stored.version == LOCAL_SCHEMA_VERSION && stored.complete) return {};
    if (!stored.version || *stored.version < LOCAL_SCHEMA_VERSION)
        SV_CHECK(connection.execute_script(LOCAL_SCHEMA_SQL));
    return add_to_layout(connection);
}

} // namespace storvane::database
