// Every read a page makes starts from the rows that the page shows: on a
// file of a large inbox, no statement of any page's read walks the stored
// messages. The reads run on a connection of their own; the statements they
// prepared are taken from the connection itself (sqlite_stmt), so a query
// added to one of these reads is checked without being listed here.

#include <functional>
#include <ostream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "database/BillingSummary.h"
#include "database/ConversationList.h"
#include "database/ConversationQueries.h"
#include "database/MemberQueries.h"
#include "database/ProjectionStore.h"
#include "database/StoreQueries.h"
#include "database/SupplierQueries.h"
#include "domain/Payloads.h"
#include "provider_workspace/ApprovedQualifications.h"
#include "stores/StoreLoaders.h"
#include "support/Expected.h"
#include "workspace/Notifications.h"

using namespace storvane;
using namespace storvane::testing;
namespace kind = domain::message_content;

namespace {

constexpr std::int64_t notification_conversation = 3;
constexpr std::int64_t first_conversation = 10;
constexpr int conversation_count = 40;
constexpr int messages_per_conversation = 50;
constexpr int notification_count = 7;
constexpr std::int64_t store_id = 1000;

// What a file of a year of history holds, at a fiftieth of its size: the
// viewer's own conversations, business conversations of fifty messages
// each (some not shown, some the viewer's, most read), a store, and a few
// notifications among the messages. The other tables stay empty: none of
// them leads a read to the messages.
void fill(ProjectionStore& store) {
    store.add_conversation(1, subject_json("user_config"));
    store.add_member(1, 1);
    store.add_conversation(2, subject_json("user_bills"));
    store.add_conversation(notification_conversation, subject_json("user_notifications"));
    store.add_conversation(4, subject_json("supplier_products"));
    store.add_current_user("merchant");
    store.add_store(Table::stores, store_id, first_conversation, "active");
    std::int64_t inbox_id = 0;
    int message_id = 100;
    for (int c = 0; c < conversation_count; ++c) {
        auto const conversation_id = first_conversation + c;
        store.add_conversation(conversation_id, store_subject("store_orders", store_id + c));
        store.add_member(conversation_id, 1);
        store.add_member(conversation_id, 2 + c % 5, profile_json("Member"));
        for (int k = 0; k < messages_per_conversation; ++k) {
            ++inbox_id;
            if (k % 10 == 9)
                store.add_message(message(conversation_id, kind::ConversationMemberAdded{id(5), {}}, {},
                                          ++message_id, inbox_id));
            else
                store.add_message(message(conversation_id, kind::ConversationTextSent{"hi"},
                                          k % 3 == 0 ? 1 : 2 + c % 5, ++message_id, inbox_id));
        }
        if (c % 4 != 0) store.add_read_state(conversation_id, inbox_id - 3);
    }
    // A time that is not kept beside its message (before 1678): the list
    // reads that conversation's times from its messages.
    store.add_message(message(first_conversation, kind::ConversationTextSent{"old"}, 2, ++message_id,
                              ++inbox_id, {-10'000'000'000, 0}));
    for (int n = 0; n < notification_count; ++n) {
        store.add_message(message(notification_conversation, kind::ConversationTextSent{"n"}, std::nullopt,
                                  ++message_id, ++inbox_id));
        store.add_notification(message_id, R"({"type":"welcome"})", n % 2 == 0);
    }
}

// The statistics that ANALYZE gives a file of 1,000,000 messages in 10,000
// conversations: those of the small file, its row counts scaled.
void analyze_as_large(ProjectionStore& store) {
    ok(store.connection().execute_script("ANALYZE"));
    struct Scale {
        char const* table;
        long factor;
    };
    constexpr Scale scales[] = {
        {"synced_messages", 1'000'000 / (conversation_count * messages_per_conversation)},
        {"conversation_projection", 10'000 / conversation_count},
        {"conversation_activity", 10'000 / conversation_count},
        {"conversation_read_state", 10'000 / conversation_count},
        {"conversation_member_projection", 10'000 / conversation_count},
    };
    for (auto const& scale : scales) {
        std::vector<std::pair<std::string, std::string>> rows;
        {
            auto query = ok(store.connection().prepare(
                "SELECT coalesce(idx, ''), stat FROM sqlite_stat1 WHERE tbl = ?1", scale.table));
            while (ok(query.step()))
                rows.emplace_back(ok(query.column_text(0)), ok(query.column_text(1)));
        }
        ASSERT_FALSE(rows.empty()) << scale.table;
        for (auto const& [index, stat] : rows) {
            auto const space = stat.find(' ');
            auto const scaled = std::to_string(std::stol(stat.substr(0, space)) * scale.factor) +
                                (space == std::string::npos ? "" : stat.substr(space));
            ok(store.connection().execute(
                "UPDATE sqlite_stat1 SET stat = ?1 WHERE tbl = ?2 AND coalesce(idx, '') = ?3", scaled,
                scale.table, index));
        }
    }
}

struct PageRead {
    char const* name;
    std::function<void(sqlite::Connection&)> read;
};

// The reads that the pages run through the database, and the read marks'
// reads.
std::vector<PageRead> page_reads() {
    auto const conversation = first_conversation + 1;
    auto const message = id(101);
    return {
        {"conversation summaries", [](auto& c) { ok(database::load_conversation_summaries(c)); }},
        {"contacts", [](auto& c) { ok(database::load_all_conversation_members(c)); }},
        {"conversation list, read again",
         [](auto& c) {
             database::ConversationListMemo memo;
             ok(database::load_conversation_list(c, memo));
             ok(database::load_conversation_list(c, memo));
         }},
        {"conversation members", [=](auto& c) { ok(database::load_conversation_members(c, conversation)); }},
        {"conversation messages",
         [=](auto& c) { ok(database::load_conversation_messages(c, conversation)); }},
        {"conversation rows", [=](auto& c) { ok(database::count_conversation_rows(c, conversation)); }},
        {"last message time", [=](auto& c) { ok(database::load_last_message_at(c, conversation)); }},
        {"conversation read mark",
         [=](auto& c) {
             ok(database::mark_conversation_read(c, database::ProjectionEvents(), conversation));
         }},
        {"current user id", [](auto& c) { ok(database::load_current_user_id(c)); }},
        {"current user", [](auto& c) { ok(database::load_current_user(c)); }},
        {"configuration conversation", [](auto& c) { ok(database::load_user_config_conversation_id(c)); }},
        {"stores", [](auto& c) { ok(database::load_stores(c)); }},
        {"store groups", [](auto& c) { ok(stores::load_store_groups(c, store_id)); }},
        {"product categories", [](auto& c) { ok(database::load_product_categories(c)); }},
        {"supplier products", [](auto& c) { ok(database::load_supplier_products(c)); }},
        {"sub-orders", [](auto& c) { ok(database::load_sub_orders_with_unread_counts(c)); }},
        {"product conversation", [](auto& c) { ok(database::load_product_workspace_conversation_id(c)); }},
        {"balances", [](auto& c) { ok(database::load_billing_balances(c)); }},
        {"bills", [](auto& c) { ok(database::load_bills(c)); }},
        {"approved qualifications", [](auto& c) { ok(provider_workspace::load_approved_qualifications(c)); }},
        {"notifications", [](auto& c) { ok(workspace::load_notifications(c)); }},
        {"notification read mark",
         [=](auto& c) { ok(workspace::mark_notification_read(c, database::ProjectionEvents(), message)); }},
        {"all notifications read",
         [](auto& c) { ok(workspace::mark_all_notifications_read(c, database::ProjectionEvents())); }},
    };
}

// The texts of the statements prepared on the connection, but the one that
// asks.
std::vector<std::string> prepared_statements(sqlite::Connection& connection) {
    constexpr char const* listing = "SELECT sql FROM sqlite_stmt";
    std::vector<std::string> texts;
    auto query = ok(connection.prepare(listing));
    while (ok(query.step())) {
        auto text = ok(query.column_text(0));
        if (text != listing) texts.push_back(std::move(text));
    }
    return texts;
}

// The plan's lines that walk the stored messages, whether the table or one
// of its indexes, under its name or the statement's alias for it.
std::vector<std::string> message_scans(sqlite::Connection& connection, std::string const& sql) {
    std::vector<std::string> names{"synced_messages"};
    static std::regex const alias(R"(synced_messages\s+(?:AS\s+)?([A-Za-z_]\w*))", std::regex::icase);
    for (std::sregex_iterator it(sql.begin(), sql.end(), alias), end; it != end; ++it) {
        auto const name = (*it)[1].str();
        if (name != "WHERE" && name != "ON" && name != "ORDER" && name != "GROUP") names.push_back(name);
    }
    std::vector<std::string> scans;
    auto plan = ok(connection.prepare("EXPLAIN QUERY PLAN " + sql));
    while (ok(plan.step())) {
        auto const detail = ok(plan.column_text(3));
        for (auto const& name : names)
            if (detail == "SCAN " + name || detail.starts_with("SCAN " + name + " ")) scans.push_back(detail);
    }
    return scans;
}

struct Statistics {
    char const* name;
    bool analyzed;
};

void PrintTo(Statistics const& statistics, std::ostream* out) {
    *out << statistics.name;
}

class PageQueryPlans : public ::testing::TestWithParam<Statistics> {};

TEST_P(PageQueryPlans, NoPageReadWalksTheStoredMessages) {
    ProjectionStore store;
    fill(store);
    if (GetParam().analyzed) analyze_as_large(store);
    auto explainer = ok(sqlite::Connection::open(store.path()));
    std::size_t checked = 0;
    for (auto const& page_read : page_reads()) {
        auto reader = ok(sqlite::Connection::open(store.path()));
        page_read.read(reader);
        auto const statements = prepared_statements(reader);
        EXPECT_FALSE(statements.empty()) << page_read.name;
        for (auto const& sql : statements) {
            EXPECT_EQ(message_scans(explainer, sql), std::vector<std::string>{})
                << page_read.name << ": " << sql;
            ++checked;
        }
    }
    EXPECT_GT(checked, page_reads().size());
}

// Each statement that the connection has prepared, and how many times it
// was run.
std::vector<std::pair<std::string, std::int64_t>> statement_runs(sqlite::Connection& connection) {
    constexpr char const* listing = "SELECT sql, run FROM sqlite_stmt";
    std::vector<std::pair<std::string, std::int64_t>> runs;
    auto query = ok(connection.prepare(listing));
    while (ok(query.step())) {
        auto text = ok(query.column_text(0));
        if (text != listing) runs.emplace_back(std::move(text), ok(query.column_int64(1)));
    }
    return runs;
}

// The conversations, the read marks' owner, the unread counts kept per
// author, the activity, and the latest time of the one conversation whose
// time is not kept: not one per conversation. The
// contacts need the subjects and the members alone.
TEST(ListReads, RunAFewStatementsWhateverTheConversationsAndReadMarks) {
    struct Case {
        char const* name;
        std::function<void(sqlite::Connection&)> read;
        std::int64_t most_runs;
    };
    Case const cases[] = {
        {"conversation summaries",
         [](auto& c) {
             EXPECT_EQ(ok(database::load_conversation_summaries(c)).size(), conversation_count + 4u);
         },
         5},
        {"contacts", [](auto& c) { EXPECT_FALSE(ok(database::load_all_conversation_members(c)).empty()); },
         2},
        // Read twice with nothing changed in between: the first read is
        // the summaries' and the contacts' with the change counts, in a
        // read of its own (9); the second the counts, the unread counts and
        // the activity alone (6).
        {"conversation list, read again",
         [](auto& c) {
             database::ConversationListMemo memo;
             ok(database::load_conversation_list(c, memo));
             EXPECT_EQ(ok(database::load_conversation_list(c, memo)).summaries.size(),
                       conversation_count + 4u);
         },
         15},
    };
    ProjectionStore store;
    fill(store);
    for (auto const& c : cases) {
        auto reader = ok(sqlite::Connection::open(store.path()));
        c.read(reader);
        std::int64_t total = 0;
        std::string listed;
        for (auto const& [sql, runs] : statement_runs(reader)) {
            total += runs;
            listed += std::to_string(runs) + "x " + sql + "\n";
        }
        EXPECT_LE(total, c.most_runs) << c.name << ":\n" << listed;
    }
}

// A file of the program has no statistics: the engine then takes every
// table for large. One that another tool analysed has them.
INSTANTIATE_TEST_SUITE_P(Files, PageQueryPlans,
                         ::testing::Values(Statistics{"WithoutStatistics", false},
                                           Statistics{"AnalyzedAtAMillionMessages", true}),
                         [](auto const& info) { return std::string(info.param.name); });

} // namespace
