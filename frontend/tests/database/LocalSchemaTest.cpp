#include "database/LocalSchema.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "ProjectionStore.h"
#include "database/SyncedMessages.h"
#include "domain/Payloads.h"
#include "support/Expected.h"
#include "support/TempDirectory.h"

using namespace storvane;
using storvane::testing::ok;

namespace {

constexpr char const* current_tables = "bill_projection\n"
                                       "conversation_activity\n"
                                       "conversation_member_projection\n"
                                       "conversation_projection\n"
                                       "conversation_read_state\n"
                                       "conversation_unread_by_author\n"
                                       "current_user_projection\n"
                                       "local_session\n"
                                       "message_sync_progress\n"
                                       "notification_projection\n"
                                       "pending_store_projection\n"
                                       "product_category_cache\n"
                                       "product_category_sync_progress\n"
                                       "projection_change_count\n"
                                       "store_group_projection\n"
                                       "store_projection\n"
                                       "sub_order_projection\n"
                                       "supplier_product_projection\n"
                                       "synced_messages\n";

// An old layout: the four obsolete tables and a different session table,
// all holding data.
constexpr char const* earlier_layout =
    "CREATE TABLE rebuilt_projection (x);"
    "CREATE TABLE billing_account_projection (x);"
    "CREATE TABLE projection_meta (x);"
    "CREATE TABLE sync_cursor (x);"
    "CREATE TABLE local_session (slot INTEGER PRIMARY KEY, token TEXT);"
    "CREATE TABLE synced_messages (inbox_id INTEGER PRIMARY KEY, body TEXT);"
    "INSERT INTO rebuilt_projection VALUES (1);"
    "INSERT INTO billing_account_projection VALUES (1);"
    "INSERT INTO projection_meta VALUES (1);"
    "INSERT INTO sync_cursor VALUES (1);"
    "INSERT INTO local_session VALUES (1, 'old-token');"
    "INSERT INTO synced_messages VALUES (7, 'old message');";

class LocalSchema : public ::testing::Test {
  protected:
    sqlite::Connection open() { return ok(sqlite::Connection::open(path)); }

    // What Debian's command-line tool prints for `sql` on the file.
    std::string sqlite3_tool(std::string const& sql) {
        auto script = directory.file("query.sql");
        std::ofstream{script} << sql;
        std::string command =
            "/usr/bin/sqlite3 -batch '" + path.string() + "' < '" + script.string() + "' 2>&1";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[512];
            while (auto n = std::fread(buffer, 1, sizeof buffer, pipe))
                output.append(buffer, n);
            ::pclose(pipe);
        }
        return output;
    }

    // The indexes made by a statement, not those of keys.
    std::string index_names() {
        return sqlite3_tool(
            "SELECT name FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY name;");
    }

    std::string current_session_token() {
        return sqlite3_tool("SELECT coalesce((SELECT token FROM local_session WHERE slot = 1), '-');");
    }

    void stamp(std::int64_t version) {
        auto connection = open();
        ok(connection.execute_script("PRAGMA user_version = " + std::to_string(version)));
    }

    void store_session() {
        auto connection = open();
        ok(connection.execute(
            "INSERT INTO local_session (slot, token, expires_at, role) VALUES (1, ?1, ?2, ?3)", "kept-token",
            "2030-01-01T00:00:00Z", "merchant"));
    }

    storvane::testing::TempDirectory directory;
    std::filesystem::path path = directory.file("stov-local.db");
};

TEST_F(LocalSchema, ANewFileGetsTheCurrentLayoutReadableByTheCommandLineTool) {
    auto connection = open();
    ok(database::prepare_local_schema(connection));

    EXPECT_EQ(sqlite3_tool("PRAGMA user_version;"), std::to_string(database::LOCAL_SCHEMA_VERSION) + "\n");
    EXPECT_EQ(sqlite3_tool("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name;"),
              current_tables);
    EXPECT_EQ(sqlite3_tool("PRAGMA integrity_check;"), "ok\n");
    EXPECT_EQ(sqlite3_tool("SELECT last_inbox_id FROM message_sync_progress WHERE slot = 1;"
                           "SELECT last_revision FROM product_category_sync_progress WHERE slot = 1;"
                           "SELECT count(*) FROM local_session;"),
              "0\n0\n0\n");
}

class LocalSchemaReset : public LocalSchema, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(LocalSchemaReset, AnOlderFileIsResetAndLosesItsData) {
    {
        auto connection = open();
        ok(connection.execute_script(earlier_layout));
    }
    stamp(GetParam());

    auto connection = open();
    ok(database::prepare_local_schema(connection));

    EXPECT_EQ(sqlite3_tool("PRAGMA user_version;"), "22\n");
    EXPECT_EQ(sqlite3_tool("SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name;"),
              current_tables);
    EXPECT_EQ(current_session_token(), "-\n");
    EXPECT_EQ(sqlite3_tool("SELECT count(*) FROM synced_messages;"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Versions, LocalSchemaReset, ::testing::Values(21, 1, -1));

class LocalSchemaKept : public LocalSchema, public ::testing::WithParamInterface<std::int64_t> {};

TEST_P(LocalSchemaKept, AFileAtTheCurrentVersionOrAboveIsKept) {
    {
        auto connection = open();
        ok(database::prepare_local_schema(connection));
    }
    store_session();
    stamp(GetParam());

    auto connection = open();
    ok(database::prepare_local_schema(connection));

    EXPECT_EQ(sqlite3_tool("PRAGMA user_version;"), std::to_string(GetParam()) + "\n");
    EXPECT_EQ(current_session_token(), "kept-token\n");
}

INSTANTIATE_TEST_SUITE_P(Versions, LocalSchemaKept, ::testing::Values(22, 23));

std::string const added_indexes = "conversation_members_without_profile\nsynced_messages_by_conversation\n";

std::string plan_of(std::string const& query) {
    return "EXPLAIN QUERY PLAN " + query;
}

// The conversation list and the read marker, and the synchronisation's
// search for members without a profile and its filling of each user's rows.
TEST_F(LocalSchema, TheListTheReadMarkerAndTheProfilesAreServedByIndexes) {
    auto connection = open();
    ok(database::prepare_local_schema(connection));
    EXPECT_EQ(index_names(), added_indexes);
    struct Served {
        char const* query;
        char const* plan;
        // The recount after a moved read position groups the few messages
        // after it.
        bool sorts = false;
    };
    Served const served[] = {
        {"SELECT conversation_id, sum(after_read_count) FROM conversation_unread_by_author WHERE "
         "author_user_id <> coalesce('u', '') GROUP BY conversation_id ORDER BY conversation_id;",
         "SCAN conversation_unread_by_author"},
        {"SELECT conversation_id, coalesce(author_user_id, ''), count(*) FROM synced_messages WHERE "
         "conversation_id = 7 AND inbox_id > 40 AND displayed = 1 GROUP BY coalesce(author_user_id, '');",
         "SEARCH synced_messages USING COVERING INDEX synced_messages_by_conversation (conversation_id=? AND "
         "inbox_id>?)",
         true},
        {"SELECT max(inbox_id) FROM synced_messages WHERE conversation_id = 7 AND displayed = 1;",
         "SEARCH synced_messages USING COVERING INDEX synced_messages_by_conversation (conversation_id=?)"},
        {"SELECT count(*), max(inbox_id) FROM synced_messages WHERE (conversation_id = 7 AND (displayed = 1 "
         "OR displayed IS "
         "NULL)) OR (conversation_id IS NULL AND displayed IS NULL);",
         "SEARCH synced_messages USING COVERING INDEX synced_messages_by_conversation (conversation_id=?)"},
        {"SELECT DISTINCT user_id FROM conversation_member_projection WHERE profile_json IS NULL ORDER BY "
         "user_id;",
         "USING INDEX conversation_members_without_profile"},
        {"UPDATE conversation_member_projection SET profile_json = '{}' WHERE user_id = 'u' AND profile_json "
         "IS NULL;",
         "USING INDEX conversation_members_without_profile (user_id=?)"},
    };
    for (auto const& [query, expected, sorts] : served) {
        auto const plan = sqlite3_tool(plan_of(query));
        EXPECT_NE(plan.find(expected), std::string::npos) << query << '\n' << plan;
        if (!sorts) {
            EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << query << '\n' << plan;
        }
    }
}

// A file that an earlier build prepared has the script's tables only, and
// its messages nothing beside their text.
TEST_F(LocalSchema, AFileAtTheCurrentVersionGetsWhatThisBuildAddsAndKeepsItsData) {
    std::string written;
    domain::write_visible_message(
        written, storvane::testing::message(7, domain::message_content::ConversationTextSent{"hi"}, 3));
    {
        auto connection = open();
        ok(connection.execute_script(database::LOCAL_SCHEMA_SQL));
        ok(connection.execute("INSERT INTO synced_messages (inbox_id, message_id, message_json) VALUES "
                              "(1, 'm1', ?1), (2, 'm2', 'not json')",
                              written));
    }
    store_session();
    ASSERT_EQ(index_names(), "");

    auto connection = open();
    ok(database::prepare_local_schema(connection));

    EXPECT_EQ(index_names(), added_indexes);
    EXPECT_EQ(sqlite3_tool("SELECT inbox_id, conversation_id, displayed, author_user_id, created_at_ns "
                           "FROM synced_messages ORDER BY inbox_id;"),
              "1|7|1|" + storvane::testing::id_text(3) + "|1714557600500000000\n2||0||\n");
    EXPECT_EQ(sqlite3_tool("SELECT conversation_id, inbox_count, untimed_count, latest_created_at_ns "
                           "FROM conversation_activity;"),
              "7|1|0|1714557600500000000\n");
    EXPECT_EQ(sqlite3_tool("SELECT * FROM conversation_unread_by_author;"),
              "7|" + storvane::testing::id_text(3) + "|1\n");
    EXPECT_EQ(sqlite3_tool("PRAGMA user_version;"), "22\n");
    EXPECT_EQ(current_session_token(), "kept-token\n");
    EXPECT_EQ(sqlite3_tool("PRAGMA integrity_check;"), "ok\n");

    // Again: nothing more to add, and an earlier build's insert still works.
    ok(database::prepare_local_schema(connection));
    ok(connection.execute(
        "INSERT INTO synced_messages (inbox_id, message_id, message_json) VALUES (3, 'm3', '{}')"));
    EXPECT_EQ(index_names(), added_indexes);
}

// Another connection's write transaction, held until it goes.
class HeldWrite {
  public:
    explicit HeldWrite(std::filesystem::path const& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK ||
            sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error("the write lock was not taken");
    }
    ~HeldWrite() {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(db_);
    }
    HeldWrite(HeldWrite const&) = delete;
    HeldWrite& operator=(HeldWrite const&) = delete;

  private:
    sqlite3* db_ = nullptr;
};

// A file of the build before the unread counts were kept beside the
// activity: the activity and its trigger, the index of the viewer's
// messages, and neither the counts nor their triggers. Opened, it gets them,
// counted from its messages and read marks, and loses the index.
TEST_F(LocalSchema, AFileWithTheActivityButNotTheUnreadCountsGetsThemCounted) {
    {
        auto connection = open();
        ok(database::prepare_local_schema(connection));
        ok(connection.execute_script(
            "DROP TABLE conversation_unread_by_author;"
            "DROP TRIGGER conversation_unread_of_inserted_message;"
            "DROP TRIGGER conversation_unread_of_inserted_read_mark;"
            "DROP TRIGGER conversation_unread_of_moved_read_mark;"
            "DROP TRIGGER conversation_unread_of_deleted_read_mark;"
            "CREATE INDEX synced_messages_by_author ON synced_messages (author_user_id, conversation_id, "
            "displayed, inbox_id) WHERE displayed = 1 AND inbox_id > 0;"));
        auto add = [&](std::int64_t inbox_id, std::int64_t conversation_id, int author) {
            auto message = storvane::testing::message(conversation_id,
                                                      domain::message_content::ConversationTextSent{"hi"},
                                                      author, static_cast<int>(100 + inbox_id), inbox_id);
            ok(database::insert_synced_message(connection, database::synced_message_row(message)));
        };
        // Conversation 7 read up to 2; conversation 9 never read, with a
        // message from before the inbox.
        add(1, 7, 3);
        add(2, 7, 4);
        add(3, 7, 3);
        add(4, 7, 4);
        add(5, 7, 4);
        add(-1, 9, 3);
        add(6, 9, 3);
        ok(connection.execute("INSERT INTO conversation_read_state VALUES (7, 2)"));
    }
    store_session();

    auto connection = open();
    ok(database::prepare_local_schema(connection));

    using storvane::testing::id_text;
    EXPECT_EQ(sqlite3_tool("SELECT * FROM conversation_unread_by_author ORDER BY 1, 2;"),
              "7|" + id_text(3) + "|1\n7|" + id_text(4) + "|2\n9|" + id_text(3) + "|1\n");
    EXPECT_EQ(index_names(), added_indexes);
    EXPECT_EQ(current_session_token(), "kept-token\n");
    EXPECT_EQ(sqlite3_tool("PRAGMA integrity_check;"), "ok\n");

    // Complete now: the next opening writes nothing.
    HeldWrite const writer(path);
    auto again = open();
    ok(database::prepare_local_schema(again));
}

// A prepared file is opened without a write: while another connection holds
// the write lock, it opens at once, messages, activity and session kept.
TEST_F(LocalSchema, AFileThatHasEverythingIsOpenedWithoutAWrite) {
    {
        auto connection = open();
        ok(database::prepare_local_schema(connection));
        auto row = database::synced_message_row(
            storvane::testing::message(7, domain::message_content::ConversationTextSent{"hi"}, 3));
        ok(database::insert_synced_message(connection, row));
        // Unreadable, but its conversation is known.
        ok(connection.execute(
            "INSERT INTO synced_messages (inbox_id, message_id, message_json, conversation_id) "
            "VALUES (2, 'm2', '{\"conversation_id\":7}', 7)"));
    }
    store_session();
    auto const before = sqlite3_tool("SELECT * FROM synced_messages; SELECT * FROM conversation_activity;");

    HeldWrite const writer(path);
    auto connection = open();
    ok(database::prepare_local_schema(connection));
    EXPECT_EQ(sqlite3_tool("SELECT * FROM synced_messages; SELECT * FROM conversation_activity;"), before);
    EXPECT_EQ(current_session_token(), "kept-token\n");
}

// Rows that a build without the columns wrote into a prepared file, or that
// it could not read, get them at the next opening, and the activity counts
// them; unreadable text keeps the conversation its JSON names, if any.
TEST_F(LocalSchema, RowsWrittenWithoutTheirColumnsAreFilledAtTheNextOpening) {
    std::string written;
    domain::write_visible_message(
        written, storvane::testing::message(7, domain::message_content::ConversationTextSent{"hi"}, 3));
    {
        auto connection = open();
        ok(database::prepare_local_schema(connection));
        ok(connection.execute("INSERT INTO synced_messages (inbox_id, message_id, message_json) VALUES "
                              "(1, 'm1', ?1), (2, 'm2', '{\"conversation_id\":9,\"content\":1}'), "
                              "(3, 'm3', '{\"inbox_id\":'), (4, 'm4', '[]')",
                              written));
    }
    ASSERT_EQ(sqlite3_tool("SELECT count(*) FROM conversation_activity;"), "0\n");

    {
        auto connection = open();
        ok(database::prepare_local_schema(connection));
    }
    EXPECT_EQ(
        sqlite3_tool("SELECT inbox_id, conversation_id, displayed FROM synced_messages ORDER BY inbox_id;"),
        "1|7|1\n2|9|\n3||0\n4||0\n");
    EXPECT_EQ(sqlite3_tool("SELECT conversation_id, inbox_count FROM conversation_activity;"), "7|1\n");

    // Nothing is left to fill: the next opening writes nothing.
    HeldWrite const writer(path);
    auto connection = open();
    ok(database::prepare_local_schema(connection));
}

TEST_F(LocalSchema, AFileOfALaterBuildIsLeftAlone) {
    {
        auto connection = open();
        ok(connection.execute_script(database::LOCAL_SCHEMA_SQL));
    }
    stamp(23);
    auto connection = open();
    ok(database::prepare_local_schema(connection));
    EXPECT_EQ(index_names(), "");
    EXPECT_EQ(sqlite3_tool("SELECT count(*) FROM pragma_table_info('synced_messages');"), "3\n");
}

TEST_F(LocalSchema, AScriptThatFailsLeavesTheFileAsItWas) {
    {
        auto connection = open();
        ok(connection.execute_script(earlier_layout));
        // A view where the script expects a table makes its drop fail
        // part-way, after other tables were dropped in its transaction.
        ok(connection.execute_script("CREATE VIEW sub_order_projection AS SELECT 1"));
    }
    stamp(5);

    auto connection = open();
    auto prepared = database::prepare_local_schema(connection);
    ASSERT_FALSE(prepared);
    EXPECT_EQ(prepared.error().message, "use DROP VIEW to delete view sub_order_projection");
    EXPECT_FALSE(connection.in_transaction());

    EXPECT_EQ(sqlite3_tool("PRAGMA user_version;"), "5\n");
    EXPECT_EQ(current_session_token(), "old-token\n");
    EXPECT_EQ(sqlite3_tool("SELECT count(*) FROM rebuilt_projection;"), "1\n");
}

// The layout's keys and checks, each on a freshly prepared file.
TEST_F(LocalSchema, TheTablesKeepTheirKeysAndChecks) {
    auto connection = open();
    ok(database::prepare_local_schema(connection));
    ok(connection.execute_script(
        "INSERT INTO current_user_projection (slot, role, profile_json) VALUES (1, 'merchant', '{}');"
        "INSERT INTO synced_messages (inbox_id, message_id, message_json) VALUES (1, 'm1', '{}');"
        "INSERT INTO conversation_projection (conversation_id, subject_json, context_json) VALUES (5, '{}', "
        "'{}');"));

    struct Refused {
        char const* statement;
        int code;
    };
    Refused const refused[] = {
        {"INSERT INTO local_session (slot, token, expires_at, role) VALUES (2, 't', 'e', 'merchant')",
         SQLITE_CONSTRAINT_CHECK},
        {"INSERT INTO current_user_projection (slot, role, profile_json) VALUES (2, 'merchant', '{}')",
         SQLITE_CONSTRAINT_CHECK},
        {"INSERT INTO product_category_sync_progress (slot, last_revision) VALUES (2, 0)",
         SQLITE_CONSTRAINT_CHECK},
        {"INSERT INTO message_sync_progress (slot, last_inbox_id) VALUES (2, 0)", SQLITE_CONSTRAINT_CHECK},
        {"UPDATE current_user_projection SET frozen_amount_minor = -1", SQLITE_CONSTRAINT_CHECK},
        {"UPDATE current_user_projection SET credit_limit_minor = -1", SQLITE_CONSTRAINT_CHECK},
        {"UPDATE conversation_projection SET is_closed = 2", SQLITE_CONSTRAINT_CHECK},
        {"INSERT INTO notification_projection (message_id, notification_json, created_at, is_read) "
         "VALUES ('m', '{}', 't', 2)",
         SQLITE_CONSTRAINT_CHECK},
        {"INSERT INTO conversation_member_projection (conversation_id, user_id, metadata_json) VALUES (5, "
         "'u', NULL)",
         SQLITE_CONSTRAINT_NOTNULL},
        {"INSERT INTO bill_projection (bill_id, bill_json) VALUES (1, NULL)", SQLITE_CONSTRAINT_NOTNULL},
        {"INSERT INTO synced_messages (inbox_id, message_id, message_json) VALUES (1, 'm2', '{}')",
         SQLITE_CONSTRAINT_PRIMARYKEY},
        {"INSERT INTO synced_messages (inbox_id, message_id, message_json) VALUES (2, 'm1', '{}')",
         SQLITE_CONSTRAINT_UNIQUE},
    };
    for (auto const& r : refused) {
        auto result = connection.execute(r.statement);
        ASSERT_FALSE(result) << r.statement;
        EXPECT_EQ(result.error().code, r.code) << r.statement << ": " << result.error().message;
    }

    EXPECT_EQ(
        ok(connection.execute("INSERT OR IGNORE INTO synced_messages (inbox_id, message_id, message_json) "
                              "VALUES (?1, ?2, ?3)",
                              2, "m1", "{}")),
        0);
    EXPECT_EQ(ok(connection.execute("INSERT INTO conversation_member_projection (conversation_id, user_id, "
                                    "metadata_json) VALUES (?1, ?2, ?3)",
                                    5, "u", "{}")),
              1);
    ok(connection.execute("INSERT INTO store_projection (store_id, definition_json, status, conversation_id) "
                          "VALUES (?1, ?2, ?3, ?4)",
                          3, "{}", "active", 9));
    auto categories =
        ok(connection.prepare("SELECT category_ids_json FROM store_projection WHERE store_id = 3"));
    ASSERT_TRUE(ok(categories.step()));
    EXPECT_EQ(ok(categories.column_text(0)), "[]");
}

} // namespace
