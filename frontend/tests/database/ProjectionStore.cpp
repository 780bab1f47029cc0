/*
 * Gives the database tests a fresh SQLite file, fills it with seed rows and reads it back as text.
 * The free functions build ids, messages and JSON fragments, the add methods insert them, and
 * rows() and snapshot() turn whole tables into strings, guided by one constant list of queries.
 * Tests compare these strings exactly, so the JSON builders have to keep the key order and the
 * lack of spaces that the expected column texts have.
 */
#include "ProjectionStore.h"

#include <cstdio>

#include "database/LocalSchema.h"
#include "database/SyncedMessages.h"
#include "domain/Payloads.h"
#include "support/Expected.h"

namespace storvane::testing {

namespace {

// `columns` has to equal the number of columns that `select` names, because rows() reads exactly
// that many from each result row.
struct TableQuery {
    Table table;
    char const* name;
    int columns;
    char const* select;
};

// query_of() uses the enumerator's value as the index, so the entries must stand in the order of
// Table: Table::members is 1 and finds the second entry. A new enumerator needs its entry at the
// same position, or every later table is read with the wrong query. The ORDER BY clauses make the
// text independent of the order of insertion; the current user has none, as its seed fills a
// single fixed slot. Columns left out here, such as the conversation_id of synced_messages, are
// invisible to the comparisons.
constexpr TableQuery table_queries[] = {
    {Table::conversations, "conversation_projection", 4,
     "SELECT conversation_id, subject_json, context_json, is_closed FROM conversation_projection ORDER BY 1"},
    {Table::members, "conversation_member_projection", 4,
     "SELECT conversation_id, user_id, metadata_json, profile_json FROM conversation_member_projection "
     "ORDER BY 1, 2"},
    {Table::read_state, "conversation_read_state", 2,
     "SELECT conversation_id, last_read_inbox_id FROM conversation_read_state ORDER BY 1"},
    {Table::current_user, "current_user_projection", 5,
     "SELECT role, profile_json, balance_minor, frozen_amount_minor, credit_limit_minor FROM "
     "current_user_projection"},
    {Table::pending_stores, "pending_store_projection", 5,
     "SELECT store_id, definition_json, status, category_ids_json, conversation_id FROM "
     "pending_store_projection ORDER BY 1"},
    {Table::stores, "store_projection", 5,
     "SELECT store_id, definition_json, status, category_ids_json, conversation_id FROM store_projection "
     "ORDER BY 1"},
    {Table::groups, "store_group_projection", 3,
     "SELECT group_id, store_id, group_json FROM store_group_projection ORDER BY 1"},
    {Table::notifications, "notification_projection", 4,
     "SELECT message_id, notification_json, created_at, is_read FROM notification_projection ORDER BY 1"},
    {Table::bills, "bill_projection", 2, "SELECT bill_id, bill_json FROM bill_projection ORDER BY 1"},
    {Table::products, "supplier_product_projection", 3,
     "SELECT product_id, definition_json, updated_at FROM supplier_product_projection ORDER BY 1"},
    {Table::sub_orders, "sub_order_projection", 6,
     "SELECT sub_order_id, conversation_id, definition_json, status, status_detail_json, updated_at FROM "
     "sub_order_projection ORDER BY 1"},
    {Table::categories, "product_category_cache", 2,
     "SELECT category_id, category_json FROM product_category_cache ORDER BY 1"},
    {Table::messages, "synced_messages", 3,
     "SELECT inbox_id, message_id, message_json FROM synced_messages ORDER BY 1"},
};

TableQuery const& query_of(Table table) {
    return table_queries[static_cast<int>(table)];
}

// Tries null first, then integer, then text, so that one function serves columns of any of these
// types. An SQL null and the text NULL come out alike.
std::string render(sqlite::Statement const& row, int index) {
    if (ok(row.column_is_null(index))) return "NULL";
    if (auto number = row.column_int64(index)) return std::to_string(*number);
    return ok(row.column_text(index));
}

} // namespace

char const* table_name(Table table) {
    return query_of(table).name;
}

std::string id_text(int number) {
    // The text takes 36 characters and a terminator, which fits in 40. The number must not be
    // negative, as the padding would put a minus sign into the last group.
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", number);
    return text;
}

uuid::Uuid id(int number) {
    // The parse result is dereferenced unchecked, relying on id_text() giving a well-formed id.
    // The decimal digits are read as hexadecimal ones, so id(10) has the text ending in 10, and
    // its last byte is 16.
    return *uuid::Uuid::parse(id_text(number));
}

domain::VisibleMessage message(std::int64_t conversation_id, domain::MessageContent content,
                               std::optional<int> author, int message_id, std::int64_t inbox_id,
                               time::Timestamp created_at) {
    std::optional<uuid::Uuid> author_id;
    if (author) author_id = id(*author);
    // The inbox id comes first here while the parameters start with the conversation id. Both are
    // 64-bit integers, so the compiler would not notice a swap.
    return {inbox_id, id(message_id), conversation_id, author_id, std::move(content), created_at};
}

std::string profile_json(std::string_view display_name) {
    // The name is inserted as it stands, so it must not contain characters that JSON would need
    // escaped.
    return R"({"display_name":")" + std::string(display_name) +
           R"(","email":"someone@mail.example","avatar_url":null})";
}

domain::UserProfile profile(std::string_view display_name) {
    // Holds the same values as profile_json() gives for this name, with nullopt for the null
    // avatar_url; change the two together.
    return {std::string(display_name), "someone@mail.example", std::nullopt};
}

domain::StoreDefinition store_definition() {
    return {domain::StorePlatform::etsy, "Juniper & Clay", "https://etsy.example/shop/1", std::nullopt};
}

std::string subject_json(std::string_view type) {
    return R"({"type":")" + std::string(type) + R"("})";
}

std::string subject_json(std::string_view type, std::string_view id_key, std::int64_t id) {
    // The id is written as a bare number and not as a quoted string: "sub_order", "sub_order_id"
    // and 11 give {"type":"sub_order","sub_order_id":11}.
    return R"({"type":")" + std::string(type) + R"(",")" + std::string(id_key) + R"(":)" +
           std::to_string(id) + "}";
}

std::string store_subject(std::string_view type, std::int64_t store_id) {
    return subject_json(type, "store_id", store_id);
}

std::string context_json(std::vector<std::string> const& prompts) {
    // With no prompts the result is exactly empty_context, so either may be used in an expected
    // row.
    std::string text = R"({"active_interactions":[)";
    for (std::size_t k = 0; k < prompts.size(); ++k) {
        if (k > 0) text += ',';
        text += prompts[k];
    }
    return text + "]}";
}

std::string invitation_json(int message_id, std::int64_t store_id, int invitee) {
    // The message and the invitee are quoted id texts, while the store id is a plain number.
    return R"({"type":"store_team_invitation","invitation_message_id":")" + id_text(message_id) +
           R"(","store_id":)" + std::to_string(store_id) + R"(,"invitee_user_id":")" + id_text(invitee) +
           R"("})";
}

std::vector<std::string> full_of_invitations() {
    std::vector<std::string> prompts;
    // Message ids run from 200 to 231 alongside stores 100 to 131, so no two prompts share a
    // message or a store.
    for (int k = 0; k < 32; ++k)
        prompts.push_back(invitation_json(200 + k, 100 + k, 3));
    return prompts;
}

// The members are initialised in the order the class declares them, and each needs the one before:
// the directory gives the path, and the path opens the connection. Destruction runs the other way,
// so the connection is gone before the directory object is. Reordering the declarations would
// break both.
ProjectionStore::ProjectionStore()
    : path_(directory_.file("stov-local.db")), connection_(ok(sqlite::Connection::open(path_))) {
    ok(database::prepare_local_schema(connection_));
}

void ProjectionStore::add_conversation(std::int64_t id, std::string_view subject_json,
                                       std::string_view context_json, bool closed) {
    ok(connection_.execute(
        "INSERT INTO conversation_projection (conversation_id, subject_json, context_json, "
        "is_closed) VALUES (?1, ?2, ?3, ?4)",
        id, subject_json, context_json, std::int64_t{closed}));
}

void ProjectionStore::add_member(std::int64_t conversation_id, int user, std::optional<std::string> profile,
                                 std::string_view metadata_json) {
    // The conversation itself need not be seeded first. A member without a profile gets an SQL
    // null, which rows() shows as NULL.
    ok(connection_.execute(
        "INSERT INTO conversation_member_projection (conversation_id, user_id, metadata_json, "
        "profile_json) VALUES (?1, ?2, ?3, ?4)",
        conversation_id, id_text(user), metadata_json, profile));
}

void ProjectionStore::add_current_user(std::string_view role, std::int64_t balance, std::int64_t frozen,
                                       std::int64_t credit_limit) {
    // The slot is always 1 and the profile always that of Mia; callers choose only the role and
    // the amounts.
    ok(connection_.execute("INSERT INTO current_user_projection (slot, role, profile_json, balance_minor, "
                           "frozen_amount_minor, credit_limit_minor) VALUES (1, ?1, ?2, ?3, ?4, ?5)",
                           role, profile_json("Mia"), balance, frozen, credit_limit));
}

void ProjectionStore::add_store(Table table, std::int64_t store_id, std::int64_t conversation_id,
                                std::string_view status, std::string_view category_ids) {
    // Any value other than Table::stores selects the pending table, so a wrong argument is not
    // noticed here.
    char const* insert =
        table == Table::stores
            ? "INSERT INTO store_projection (store_id, definition_json, status, category_ids_json, "
              "conversation_id) VALUES (?1, ?2, ?3, ?4, ?5)"
            : "INSERT INTO pending_store_projection (store_id, definition_json, status, "
              "category_ids_json, conversation_id) VALUES (?1, ?2, ?3, ?4, ?5)";
    ok(connection_.execute(insert, store_id, std::string_view(store_json), status, category_ids,
                           conversation_id));
}

void ProjectionStore::add_group(std::int64_t group_id, std::int64_t store_id, std::string_view group_json) {
    ok(connection_.execute(
        "INSERT INTO store_group_projection (group_id, store_id, group_json) VALUES (?1, ?2, ?3)", group_id,
        store_id, group_json));
}

void ProjectionStore::add_bill(std::int64_t bill_id, std::string_view bill_json) {
    ok(connection_.execute("INSERT INTO bill_projection (bill_id, bill_json) VALUES (?1, ?2)", bill_id,
                           bill_json));
}

void ProjectionStore::add_notification(int message_id, std::string_view notification_json, bool read) {
    ok(connection_.execute(
        "INSERT INTO notification_projection (message_id, notification_json, created_at, is_read) "
        "VALUES (?1, ?2, ?3, ?4)",
        id_text(message_id), notification_json, "2024-04-01T08:00:00+00:00", std::int64_t{read}));
}

void ProjectionStore::add_product(std::int64_t product_id, std::string_view definition_json,
                                  std::string_view updated_at) {
    ok(connection_.execute("INSERT INTO supplier_product_projection (product_id, definition_json, "
                           "updated_at) VALUES (?1, ?2, ?3)",
                           product_id, definition_json, updated_at));
}

void ProjectionStore::add_sub_order(std::int64_t sub_order_id, std::int64_t conversation_id,
                                    std::string_view status) {
    // Only the ids and the status vary; the definition, status detail and time are fixed texts.
    ok(connection_.execute(
        "INSERT INTO sub_order_projection (sub_order_id, conversation_id, definition_json, status, "
        "status_detail_json, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        sub_order_id, conversation_id,
        R"({"order_id":1,"store_name":"s","recipient_name":"r","recipient_address":"a","lines":[],"note":null})",
        status, R"({"type":"none"})", "2024-04-01T08:00:00+00:00"));
}

void ProjectionStore::add_read_state(std::int64_t conversation_id, std::int64_t last_read_inbox_id) {
    ok(connection_.execute(
        "INSERT INTO conversation_read_state (conversation_id, last_read_inbox_id) VALUES (?1, ?2)",
        conversation_id, last_read_inbox_id));
}

void ProjectionStore::add_category(std::int64_t category_id, std::string_view category_json) {
    ok(connection_.execute("INSERT INTO product_category_cache (category_id, category_json) VALUES (?1, ?2)",
                           category_id, category_json));
}

void ProjectionStore::add_message(domain::VisibleMessage const& message) {
    // Uses the row conversion and insert of the database code instead of a statement of its own,
    // so a seeded message has the columns which that code fills.
    ok(database::insert_synced_message(connection_, database::synced_message_row(message)));
}

void ProjectionStore::add_unreadable_message(std::int64_t inbox_id,
                                             std::optional<std::int64_t> conversation_id) {
    // The JSON breaks off after its first key, so no parser accepts it. The message id is derived
    // from the inbox id, which keeps several such rows distinct; the inbox id must therefore fit
    // an int.
    ok(connection_.execute(
        "INSERT INTO synced_messages (inbox_id, message_id, message_json, conversation_id) "
        "VALUES (?1, ?2, ?3, ?4)",
        inbox_id, id_text(static_cast<int>(inbox_id)), R"({"inbox_id":)", conversation_id));
}

std::vector<std::string> ProjectionStore::rows(Table table) {
    auto const& query = query_of(table);
    auto statement = ok(connection_.prepare(query.select));
    std::vector<std::string> rows;
    while (ok(statement.step())) {
        std::string row;
        for (int column = 0; column < query.columns; ++column) {
            // The separator depends on the column index and not on the text so far, so an empty
            // first column still gets one.
            if (column > 0) row += '|';
            row += render(statement, column);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::map<Table, std::vector<std::string>> ProjectionStore::snapshot() {
    std::map<Table, std::vector<std::string>> tables;
    // Every table gets an entry, an empty one too, so comparing two snapshots also catches rows in
    // a table that should have stayed empty. The reads use the store's own connection and
    // therefore see what an open transaction on it has written.
    for (auto const& query : table_queries)
        tables[query.table] = rows(query.table);
    return tables;
}

} // namespace storvane::testing
