/*
 * Feeds a synchronisation pass hand-written pages and category lists, one reply per request, and
 * checks what the pass asked for, stored and announced. The fixture routes message and category
 * requests to two reply queues, while profile requests go to the profiles set on the service. A
 * test queues its replies and member rows first, then runs sync(), then reads the database file,
 * the recorded requests and the two topic receivers. A request beyond the queued replies gets an
 * error, so each expected page and list needs its own reply.
 */
#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

#include "domain/Payloads.h"
#include "support/InboxJson.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"

using namespace storvane;
using namespace storvane::testing;
using database::ProjectionTopic;
using database::ProjectionTopicSet;
using test_support::Access;
using test_support::ServiceReply;
using test_support::ServiceRequest;

namespace {

// Replies of a route given one by one, in order; records what each request
// asked for.
class ScriptedReplies {
  public:
    void add(std::string body) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(body));
    }
    std::vector<std::string> asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    // Records the request before it looks for a reply, so an unexpected request still shows up in
    // asked(). With the queue empty it answers 500, which makes a pass that asks too often fail
    // instead of wait. A request without the key is recorded as "?", which no expected position
    // equals.
    ServiceReply answer(ServiceRequest const& request, std::string_view key) {
        std::lock_guard lock(mutex_);
        asked_.emplace_back(request.query_value(key).value_or("?"));
        if (replies_.empty()) return ServiceReply::error(500, "unscripted", "no reply left");
        auto body = std::move(replies_.front());
        replies_.pop_front();
        return ServiceReply::json(200, std::move(body));
    }

  private:
    mutable std::mutex mutex_;
    std::deque<std::string> replies_;
    std::vector<std::string> asked_;
};

class SynchronizationEdges : public SyncFixture {
  protected:
    // The base class has to run first, because the routes are added to the service it provides.
    // The handlers keep a pointer to the fixture and reach its queues through it.
    void SetUp() override {
        SyncFixture::SetUp();
        service->add_route(
            "GET", "/api/v3/message-sync", Access::bearer,
            [this](ServiceRequest const& request) { return pages.answer(request, "after_inbox_id"); });
        service->add_route(
            "GET", "/api/v3/product-categories", Access::bearer,
            [this](ServiceRequest const& request) { return categories.answer(request, "after_revision"); });
    }

    std::string cursor() {
        return sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress");
    }
    std::int64_t stored() { return sql_count(database_file, "SELECT count(*) FROM synced_messages"); }

    // Without a profile the column is bound to NULL, and that is what makes the pass fetch one for
    // this user. The row is written through a connection of its own, straight to the file.
    void add_member_row(std::int64_t conversation, std::string const& user, char const* profile = nullptr) {
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(connection.execute(
            "INSERT INTO conversation_member_projection "
            "(conversation_id, user_id, metadata_json, profile_json) VALUES (?1, ?2, '{}', ?3)",
            conversation, user, profile ? std::optional<std::string>(profile) : std::nullopt));
    }

    // Covers the service's whole record, not just the last pass, so a test with two passes has to
    // skip the first one's entries.
    std::vector<std::string> profile_requests() {
        std::vector<std::string> users;
        for (auto const& request : service->requests()) {
            if (!request.target.starts_with("/api/v3/users/")) continue;
            EXPECT_EQ(request.authorization, std::nullopt) << "profiles are fetched without the token";
            users.push_back(request.target.substr(std::string_view("/api/v3/users/").size()));
        }
        return users;
    }

    ScriptedReplies pages;
    ScriptedReplies categories;
    // The topics that the pass itself publishes, beside the projector's.
    database::ProjectionChangeReceiver pass_topics = database::subscribe_projection_changes(
        events, {ProjectionTopic::Messages, ProjectionTopic::ProductCategories});
    // Member changes have a receiver of their own, so a check that the pass published nothing
    // about messages is not disturbed by filled profiles.
    database::ProjectionChangeReceiver member_topics = database::subscribe_projection_changes(
        events, {ProjectionTopic::Conversations, ProjectionTopic::ConversationMembers});
};

} // namespace

TEST_F(SynchronizationEdges, AnEmptyLastPageWritesNothingAndTheProfilesAreStillFilled) {
    add_member_row(7, user_id(1));
    service->set_profile(user_id(1), profile_json("Ada"));
    pages.add(page_json({}, 99, false));
    ASSERT_TRUE(sync());
    // The page names 99 as its next position, but it holds nothing and is the last, so the cursor
    // stays at 0.
    EXPECT_EQ(cursor(), "0");
    EXPECT_EQ(profile_requests(), std::vector<std::string>{user_id(1)});
    EXPECT_EQ(pending_change(pass_topics), std::nullopt);
    EXPECT_EQ(pending_change(member_topics),
              (ProjectionTopicSet{ProjectionTopic::Conversations, ProjectionTopic::ConversationMembers}));
}

TEST_F(SynchronizationEdges, AnEmptyPageWithMoreToComeMovesTheCursorOn) {
    pages.add(page_json({}, 5, true));
    pages.add(page_json({message_json(6)}, 6, false));
    ASSERT_TRUE(sync());
    EXPECT_EQ(pages.asked(), (std::vector<std::string>{"0", "5"}));
    EXPECT_EQ(cursor(), "6");
    EXPECT_EQ(stored(), 1);
}

// The request asked for what follows 0, and the reply says to go on from 0 with more to come.
// Following it would repeat the same request without end, so the pass has to fail after the first
// reply.
TEST_F(SynchronizationEdges, APageThatDoesNotMoveOnIsRefusedInsteadOfAskedForAgainAndAgain) {
    pages.add(page_json({}, 0, true));
    auto const pass = sync();
    ASSERT_FALSE(pass);
    EXPECT_EQ(pass.error().message, "the synchronization response was invalid");
    EXPECT_EQ(pages.asked().size(), 1u);
}

TEST_F(SynchronizationEdges, APageOfKnownMessagesStillMovesTheCursorAndPublishesNothing) {
    pages.add(page_json({message_json(1), message_json(2)}, 2, false));
    ASSERT_TRUE(sync());
    // Taking the first pass's change here empties the receiver, so the check at the end speaks of
    // the second pass alone.
    ASSERT_EQ(pending_change(pass_topics), ProjectionTopicSet{ProjectionTopic::Messages});
    // The same messages again, and one whose id is known under a new inbox id.
    pages.add(
        page_json({message_json(1), message_json(2), message_json(3, text_content("again"), 1)}, 10, false));
    ASSERT_TRUE(sync());
    // The cursor is the page's own next position, 10, and not 3, the highest inbox id in it.
    EXPECT_EQ(cursor(), "10");
    EXPECT_EQ(sql_rows(database_file, "SELECT inbox_id FROM synced_messages ORDER BY inbox_id"),
              (std::vector<SqlRow>{{"1"}, {"2"}}));
    EXPECT_EQ(pending_change(pass_topics), std::nullopt);
}

TEST_F(SynchronizationEdges, SeveralCategorySignalsInAPageFetchTheCategoriesOnceAndAreNotStored) {
    pages.add(page_json({message_json(1, category_signal), message_json(2), message_json(3, category_signal),
                         message_json(4, category_signal)},
                        4, false));
    // Category 3 comes twice, at revisions 8 and 9; the cache has one row for it and has to end
    // with the later one.
    categories.add(R"({"items":[)" + category_json(3, 8, "Old") + "," + category_json(3, 9, "New") +
                   R"(],"next_revision":9})");
    ASSERT_TRUE(sync());
    EXPECT_EQ(categories.asked(), std::vector<std::string>{"0"});
    EXPECT_EQ(sql_rows(database_file, "SELECT inbox_id FROM synced_messages"), std::vector<SqlRow>{{"2"}});
    auto const newest = domain::product_category_to_json(
        ok(domain::parse_product_category_column(category_json(3, 9, "New"))));
    EXPECT_EQ(sql_rows(database_file, "SELECT category_id, category_json FROM product_category_cache"),
              (std::vector<SqlRow>{{"3", newest}}));
    EXPECT_EQ(sql_value(database_file, "SELECT last_revision FROM product_category_sync_progress"), "9");
    EXPECT_EQ(pending_change(pass_topics),
              (ProjectionTopicSet{ProjectionTopic::Messages, ProjectionTopic::ProductCategories}));
}

TEST_F(SynchronizationEdges, APageOfSignalsOnlyWritesTheCategoriesAndTheCursor) {
    pages.add(page_json({message_json(1, category_signal)}, 1, true));
    pages.add(page_json({message_json(2, category_signal)}, 2, false));
    categories.add(R"({"items":[)" + category_json(1, 4) + R"(],"next_revision":4})");
    categories.add(R"({"items":[],"next_revision":6})");
    ASSERT_TRUE(sync());
    // Each page with a signal fetches anew, and the second request starts from 4, the
    // next_revision of the first reply.
    EXPECT_EQ(categories.asked(), (std::vector<std::string>{"0", "4"}));
    EXPECT_EQ(stored(), 0);
    EXPECT_EQ(cursor(), "2");
    // An empty list still moves the revision on.
    EXPECT_EQ(sql_value(database_file, "SELECT last_revision FROM product_category_sync_progress"), "6");
    EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM product_category_cache"), 1);
    // No message was stored, so the Messages topic stays out although two pages moved the cursor.
    EXPECT_EQ(pending_change(pass_topics), ProjectionTopicSet{ProjectionTopic::ProductCategories});
}

TEST_F(SynchronizationEdges, AMemberOfFiveConversationsIsFetchedOnceForAllOfThem) {
    for (std::int64_t conversation = 1; conversation <= 5; ++conversation)
        add_member_row(conversation, user_id(1));
    // This user already has a profile, so a needless request for it would show up as a second
    // entry below.
    add_member_row(6, user_id(2), R"({"display_name":"Known","email":"k@shop.example","avatar_url":null})");
    // Spaces and key order differ from the text expected in the database, which shows that the
    // profile is parsed and written afresh.
    service->set_profile(user_id(1),
                         R"({ "email": "ada@shop.example", "display_name": "Ada", "avatar_url": null })");
    pages.add(page_json({}, 0, false));
    ASSERT_TRUE(sync());

    EXPECT_EQ(profile_requests(), std::vector<std::string>{user_id(1)});
    auto const written = domain::user_profile_to_json(ok(domain::parse_user_profile(
        R"({"display_name":"Ada","email":"ada@shop.example","avatar_url":null})")));
    EXPECT_EQ(sql_rows(database_file, "SELECT DISTINCT profile_json FROM conversation_member_projection "
                                      "WHERE user_id = '" +
                                          user_id(1) + "'"),
              std::vector<SqlRow>{{written}});
    EXPECT_EQ(sql_count(database_file,
                        "SELECT count(*) FROM conversation_member_projection WHERE profile_json IS NULL"),
              0);
}

TEST_F(SynchronizationEdges, ManyMissingProfilesAreAllStoredAndAnnouncedOnce) {
    for (int user = 1; user <= 230; ++user) {
        add_member_row(user % 7, user_id(user));
        service->set_profile(user_id(user), profile_json("User " + std::to_string(user)));
    }
    pages.add(page_json({}, 0, false));
    ASSERT_TRUE(sync());
    EXPECT_EQ(profile_requests().size(), 230u);
    EXPECT_EQ(sql_count(database_file,
                        "SELECT count(*) FROM conversation_member_projection WHERE profile_json IS NULL"),
              0);
    // Counting filled rows would not notice a profile stored under the wrong user, so the last one
    // is also compared by content.
    EXPECT_EQ(
        sql_value(database_file, "SELECT profile_json FROM conversation_member_projection WHERE user_id = '" +
                                     user_id(230) + "'"),
        profile_json("User 230"));
    EXPECT_EQ(pending_change(member_topics),
              (ProjectionTopicSet{ProjectionTopic::Conversations, ProjectionTopic::ConversationMembers}));
}

// Profiles are asked for several at once, in the order of the user ids;
// the ones before a failed one are kept, whatever came back after it.
TEST_F(SynchronizationEdges, AFailedProfileKeepsThoseBeforeItAndTheNextPassAsksOnlyForTheRest) {
    constexpr int users = 12;
    // The fifth user's reply is the failure, so profiles 1 to 4 are to be kept and 5 to 12 are
    // left for the next pass.
    constexpr int failing = 5;
    for (int user = 1; user <= users; ++user) {
        add_member_row(7, user_id(user));
        service->set_profile(user_id(user), profile_json("User " + std::to_string(user)));
    }
    service->set_fault("/api/v3/users/" + user_id(failing),
                       test_support::Fault::error_response(404, "not_found", "gone"));
    pages.add(page_json({}, 0, false));
    // Requests that run side by side reach the service in no fixed order, and both includes and
    // adjacent_find below need sorted input.
    auto const sorted = [](std::vector<std::string> ids) {
        std::ranges::sort(ids);
        return ids;
    };
    auto const users_from = [&](int first, int last) {
        std::vector<std::string> ids;
        for (int user = first; user <= last; ++user)
            ids.push_back(user_id(user));
        return ids;
    };

    auto const failed = sync();
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message, "failed to load conversation member profiles");
    auto const asked = sorted(profile_requests());
    // Only the users up to the failed one are certain: requests for later ones may have been under
    // way already, so the exact set is left open.
    EXPECT_TRUE(std::ranges::includes(asked, users_from(1, failing)))
        << "every user up to the failed one is asked";
    EXPECT_EQ(std::ranges::adjacent_find(asked), asked.end()) << "a user asked twice";
    std::vector<SqlRow> kept;
    for (auto const& id : users_from(1, failing - 1))
        kept.push_back({id});
    EXPECT_EQ(sql_rows(database_file, "SELECT user_id FROM conversation_member_projection WHERE profile_json "
                                      "IS NOT NULL ORDER BY user_id"),
              kept);
    // Four profiles were stored, yet a pass that fails in this step announces no member change.
    EXPECT_EQ(pending_change(member_topics), std::nullopt);

    service->clear_faults();
    pages.add(page_json({}, 0, false));
    ASSERT_TRUE(sync());
    auto const again = profile_requests();
    // Skips the first pass's requests. Users 6 to 12 are expected again even if they were asked
    // before, because replies after the failed one were not kept.
    EXPECT_EQ(sorted(std::vector<std::string>(again.begin() + static_cast<std::ptrdiff_t>(asked.size()),
                                              again.end())),
              users_from(failing, users));
    EXPECT_EQ(sql_count(database_file,
                        "SELECT count(*) FROM conversation_member_projection WHERE profile_json IS NULL"),
              0);
}
