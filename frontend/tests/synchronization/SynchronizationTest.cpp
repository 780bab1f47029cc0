#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include "domain/Payloads.h"
#include "support/InboxJson.h"
#include "support/ReplyGate.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"
#include "workspace/PoolHold.h"

using namespace storvane;
using namespace storvane::testing;
using database::ProjectionTopic;
using database::ProjectionTopicSet;

namespace {

bool is_signal(std::string const& message) {
    return message.find(category_signal) != std::string::npos;
}

// The text the pass stores for a served message.
std::string stored_form(std::string const& served) {
    std::string out;
    domain::write_visible_message(out, ok(domain::parse_visible_message_column(served)));
    return out;
}

class Synchronization : public SyncFixture {};

} // namespace

TEST_F(Synchronization, PullsAScriptedInboxOfSeveralPagesIntoTheFile) {
    page_size = 40;
    test_support::ScriptedInbox script(7);
    auto const served = serve(script, 300);
    ASSERT_GE(std::ranges::count_if(served, is_signal), 1) << "the script should change the categories";
    auto messages = database::subscribe_projection_changes(events, {ProjectionTopic::Messages});
    auto categories = database::subscribe_projection_changes(events, {ProjectionTopic::ProductCategories});

    auto const pass = sync();
    ASSERT_TRUE(pass) << pass.error().message << ": " << pass.error().cause;

    // Every message but the category signals, stored once in the service's order.
    std::vector<std::string> expected;
    for (auto const& message : served)
        if (!is_signal(message)) expected.push_back(stored_form(message));
    std::vector<std::string> stored;
    for (auto const& row :
         sql_rows(database_file, "SELECT message_json FROM synced_messages ORDER BY inbox_id"))
        stored.push_back(*row[0]);
    EXPECT_EQ(stored, expected);
    EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "300");

    // The category cache holds the newest revision of each category.
    std::map<std::string, std::string> newest;
    for (auto const& category : script.categories()) {
        auto parsed = ok(domain::parse_product_category_column(category));
        newest[std::to_string(parsed.id)] = domain::product_category_to_json(parsed);
    }
    std::map<std::string, std::string> cached;
    for (auto const& row :
         sql_rows(database_file, "SELECT category_id, category_json FROM product_category_cache"))
        cached[*row[0]] = *row[1];
    EXPECT_EQ(cached, newest);
    EXPECT_EQ(sql_value(database_file, "SELECT last_revision FROM product_category_sync_progress"),
              std::to_string(script.categories().size()));

    EXPECT_EQ(pending_change(messages), ProjectionTopicSet{ProjectionTopic::Messages});
    EXPECT_EQ(pending_change(categories), ProjectionTopicSet{ProjectionTopic::ProductCategories});

    // Pages in order from inbox id 0, each carrying the token; the categories
    // are fetched right after a page that signals them, before the next page.
    // Profile requests go on beside them.
    auto const requests = service->requests();
    std::vector<std::string> pages;
    std::string previous;
    for (auto const& request : requests) {
        bool const is_page = request.target.starts_with("/api/v3/message-sync");
        bool const is_categories = request.target.starts_with("/api/v3/product-categories");
        if (!is_page && !is_categories) continue;
        EXPECT_EQ(request.authorization, std::string("Bearer ") + sync_token) << request.target;
        if (is_page) pages.push_back(request.target);
        if (is_categories) {
            EXPECT_TRUE(previous.starts_with("/api/v3/message-sync")) << previous;
        }
        previous = request.target;
    }
    ASSERT_EQ(pages.size(), 8u);
    EXPECT_EQ(pages[0], "/api/v3/message-sync?after_inbox_id=0&limit=40");
    EXPECT_EQ(pages[7], "/api/v3/message-sync?after_inbox_id=280&limit=40");
    auto const first_categories = std::ranges::find_if(requests, [](auto const& request) {
        return request.target.starts_with("/api/v3/product-categories");
    });
    ASSERT_NE(first_categories, requests.end());
    EXPECT_EQ(first_categories->target, "/api/v3/product-categories?after_revision=0");
}

TEST_F(Synchronization, ASecondPassAsksOnlyForWhatCameSince) {
    page_size = 50;
    test_support::ScriptedInbox script(11);
    serve(script, 120);
    ASSERT_TRUE(sync());
    serve(script, 30);
    auto const before = service->requests().size();
    ASSERT_TRUE(sync());

    auto const requests = service->requests();
    ASSERT_GT(requests.size(), before);
    EXPECT_EQ(requests[before].target, "/api/v3/message-sync?after_inbox_id=120&limit=50");
    EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM synced_messages WHERE inbox_id > 150"), 0);
    EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "150");
}

TEST_F(Synchronization, AFailedPageKeepsTheEarlierOnesAndIsAskedForAgain) {
    page_size = 2;
    ASSERT_TRUE(service->add_messages({message_json(1), message_json(2), message_json(3), message_json(4),
                                       message_json(5, R"({"type":"no_such_kind"})"), message_json(6)}));
    auto const failed = sync();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "the synchronization response was invalid");
    EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "4");
    EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM synced_messages"), 4);

    ASSERT_TRUE(service->add_message(message_json(5)));
    auto const before = service->requests().size();
    ASSERT_TRUE(sync());
    EXPECT_EQ(service->requests()[before].target, "/api/v3/message-sync?after_inbox_id=4&limit=2");
    EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM synced_messages"), 6);
}

TEST_F(Synchronization, CancellingAPassAtAnyMomentKeepsWholePagesOnly) {
    page_size = 25;
    test_support::ScriptedInbox script(5);
    auto const served = serve(script, 400);
    std::map<std::int64_t, bool> signal_at;
    for (std::size_t k = 0; k < served.size(); ++k)
        signal_at[static_cast<std::int64_t>(k + 1)] = is_signal(served[k]);

    for (int delay_ms = 1; delay_ms < 200; delay_ms += 13) {
        auto pass = database::synchronize_user_data(database, events, sync_service());
        auto const ended = runner.run_cancelled_after(std::move(pass), std::chrono::milliseconds(delay_ms));
        auto const cursor =
            std::stoll(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"));
        EXPECT_EQ(cursor % page_size == 0 || cursor == 400, true) << cursor;
        std::int64_t kept = 0;
        for (std::int64_t id = 1; id <= cursor; ++id)
            kept += signal_at[id] ? 0 : 1;
        EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM synced_messages"), kept)
            << "after " << delay_ms << " ms";
        if (ended) break;
    }
    ASSERT_TRUE(sync());
    EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "400");
}

// The database's workers are held while the first page waits to be written:
// meanwhile the next page and the missing profile are fetched, but not the
// page after the next, and nothing is committed. The first page's reply waits
// until the profile has been looked up (a read on the same workers), and the
// profile's reply until the test has looked, so that the profile is in flight
// while the page waits.
TEST_F(Synchronization, TheNextPageAndTheProfilesAreFetchedWhileAPageWaitsToBeWritten) {
    page_size = 2;
    // The held replies wait on the test, not on a clock.
    request_timeout = std::chrono::hours(24);
    ASSERT_TRUE(service->add_messages({message_json(1), message_json(2), message_json(11), message_json(12),
                                       message_json(21), message_json(22)}));
    {
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(connection.execute(
            "INSERT INTO conversation_member_projection (conversation_id, user_id, metadata_json) "
            "VALUES (7, ?1, '{}')",
            user_id(1)));
    }
    service->set_profile(user_id(1), profile_json("Ada"));
    std::string const first_page = "/api/v3/message-sync?after_inbox_id=0&limit=2";
    std::string const second_page = "/api/v3/message-sync?after_inbox_id=2&limit=2";
    std::string const third_page = "/api/v3/message-sync?after_inbox_id=12&limit=2";
    std::string const profile = "/api/v3/users/" + user_id(1);
    auto const pages_gate = std::make_shared<test_support::ReplyGate>();
    auto const profile_gate = std::make_shared<test_support::ReplyGate>();
    service->set_fault("/api/v3/message-sync", test_support::Fault::held(pages_gate));
    service->set_fault(profile, test_support::Fault::held(profile_gate));

    auto const asked = [&](std::string const& target) {
        auto const requests = service->requests();
        return std::ranges::any_of(requests, [&](auto const& request) { return request.target == target; });
    };
    std::optional<database::SyncStatus> pass;
    std::thread passing([&] { pass = sync(); });
    // Every page request passes the pages gate and is counted there, held or
    // not; once the profile is asked for, its lookup is done; until the first
    // page's reply comes, the pass has nothing else for the workers.
    auto constexpr patience = std::chrono::seconds(60);
    bool const first_asked = pages_gate->wait_for_arrivals(1, patience) &&
                             profile_gate->wait_for_arrivals(1, patience) && asked(first_page);
    bool seen = false;
    bool too_far = true;
    std::string cursor;
    {
        PoolHold hold(workers, 2);
        pages_gate->open();
        seen = first_asked && pages_gate->wait_for_arrivals(2, patience) && asked(second_page);
        too_far = asked(third_page);
        cursor = sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress");
    }
    profile_gate->open();
    passing.join();
    EXPECT_TRUE(seen) << "the next page and the profile were not asked for while the page waited";
    EXPECT_FALSE(too_far) << "more than one page ahead";
    EXPECT_EQ(cursor, "0");
    ASSERT_TRUE(pass && *pass) << (pass ? pass->error().message : "no result");
    EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "22");
    EXPECT_EQ(sql_value(database_file, "SELECT profile_json FROM conversation_member_projection"),
              profile_json("Ada"));
}

// The activity the conversation list reads is kept with every stored
// message: after a pass it equals what the messages themselves give.
TEST_F(Synchronization, TheConversationActivityKeptWithTheMessagesEqualsTheirOwn) {
    page_size = 40;
    test_support::ScriptedInbox script(3);
    serve(script, 300);
    ASSERT_TRUE(sync());
    auto const kept =
        sql_rows(database_file, "SELECT conversation_id, inbox_count, untimed_count, latest_created_at_ns "
                                "FROM conversation_activity ORDER BY 1");
    auto const worked_out = sql_rows(
        database_file, "SELECT conversation_id, count(*), count(*) - count(created_at_ns), "
                       "max(created_at_ns) FROM synced_messages WHERE displayed = 1 GROUP BY 1 ORDER BY 1");
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept, worked_out);
}
