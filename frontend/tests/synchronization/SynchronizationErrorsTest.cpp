/*
 * Makes one request of a synchronisation pass fail at a time and checks the text the caller is
 * given and what is left in the database. The fixture prepares an inbox page, a category and a
 * member without a profile, so that one pass goes through the page, the category list and the
 * profile. A table pairs each request and kind of failure with its expected text; the tests after
 * it cover an oversized reply, a closed port, a failing database and a bad stored id.
 */
#include "support/InboxJson.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"
#include "uuid/Uuid.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;
using namespace std::chrono_literals;

namespace {

std::string const member = user_id(1);

// One page with a message and a category signal, a category, and a member
// whose profile is missing: every request of the pass is made once.
class SynchronizationErrors : public SyncFixture {
  protected:
    void SetUp() override {
        SyncFixture::SetUp();
        // Shorter than the 3 seconds of the slow faults below, so those requests run into the
        // time-out.
        request_timeout = 1s;
        ASSERT_TRUE(service->add_messages({message_json(1), message_json(2, category_signal)}));
        ASSERT_TRUE(service->add_category(category_json(3, 1)));
        service->set_profile(member, profile_json("Ada"));
        add_member_row(member);
    }

    // Leaves profile_json out, so the pass finds the member's profile missing and asks for it.
    void add_member_row(std::string const& user) {
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(connection.execute(
            "INSERT INTO conversation_member_projection (conversation_id, user_id, metadata_json) "
            "VALUES (7, ?1, '{}')",
            user));
    }
};

// A refusal whose body breaks off halfway.
Fault refused_and_cut_off() {
    auto fault = Fault::error_response(503, "busy", "later");
    fault.drop = fault.mid_body = true;
    return fault;
}

struct PassFailure {
    char const* name;
    std::string path;
    Fault fault;
    char const* text;
};

// The text depends on the request and on how far it got: an error status means it failed, an
// unusable body makes the response invalid, and no reply at all means the service was not reached.
// A redirect counts as an invalid response, and a 503 whose body breaks off still counts as a
// refusal. The page and category cases have to stay ahead of the profile cases, because a profile
// fails after the page is committed, and from then on the cursor no longer stands at 0.
std::vector<PassFailure> pass_failures() {
    std::string const page = "/api/v3/message-sync";
    std::string const categories = "/api/v3/product-categories";
    std::string const profile = "/api/v3/users/" + member;
    return {
        {"page status", page, Fault::error_status(500), "failed to synchronize user data"},
        {"page refusal", page, Fault::error_response(401, "unauthorized", "no"),
         "failed to synchronize user data"},
        {"page refused and cut off", page, refused_and_cut_off(), "failed to synchronize user data"},
        {"page redirect", page, Fault::error_status(302), "the synchronization response was invalid"},
        {"page malformed", page, Fault::malformed_body(), "the synchronization response was invalid"},
        {"page cut off", page, Fault::dropped_mid_body(), "the synchronization response was invalid"},
        {"page time-out", page, Fault::slow(3s), "unable to connect to the server"},
        {"page dropped", page, Fault::dropped(), "unable to connect to the server"},
        {"categories status", categories, Fault::error_status(502),
         "failed to synchronize product categories"},
        {"categories malformed", categories, Fault::malformed_body(),
         "the product category response was invalid"},
        {"categories cut off", categories, Fault::dropped_mid_body(),
         "the product category response was invalid"},
        {"categories time-out", categories, Fault::slow(3s),
         "unable to connect to the product category service"},
        {"categories dropped", categories, Fault::dropped(),
         "unable to connect to the product category service"},
        {"profile status", profile, Fault::error_response(404, "not_found", "gone"),
         "failed to load conversation member profiles"},
        {"profile malformed", profile, Fault::malformed_body(),
         "the conversation member profile response was invalid"},
        {"profile cut off", profile, Fault::dropped_mid_body(),
         "the conversation member profile response was invalid"},
        {"profile time-out", profile, Fault::slow(3s), "unable to request conversation member profiles"},
        {"profile dropped", profile, Fault::dropped(), "unable to request conversation member profiles"},
    };
}

} // namespace

// The cases share one database. A failed page or category pass leaves the cursor at 0, so the next
// pass gets the same page and signal again; a failed profile stays missing, so the next pass asks
// for it again.
TEST_F(SynchronizationErrors, EachFailureOfARequestHasItsOwnText) {
    for (auto const& failure : pass_failures()) {
        SCOPED_TRACE(failure.name);
        service->set_fault(failure.path, failure.fault);
        auto const pass = sync();
        service->clear_faults();
        ASSERT_FALSE(pass);
        EXPECT_EQ(pass.error().message, failure.text);
        // The underlying failure comes along, and never the token.
        EXPECT_FALSE(pass.error().cause.empty());
        EXPECT_EQ(pass.error().cause.find(sync_token), std::string::npos) << pass.error().cause;
        // A failure before the page's transaction leaves nothing of it.
        if (!failure.path.starts_with("/api/v3/users/")) {
            EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM synced_messages"), 0);
            EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "0");
        }
    }
    ASSERT_TRUE(sync());
    // Of the two inbox entries one is a category signal, which is not stored as a message.
    EXPECT_EQ(sql_count(database_file, "SELECT count(*) FROM synced_messages"), 1);
}

// A reply came, but its announced length is past what a page may take:
// refused once its header is read, as a body that cannot be read.
TEST_F(SynchronizationErrors, APageOverTheBodyLimitIsAnInvalidResponse) {
    // The service takes a while to make so long a reply on a busy machine.
    request_timeout = 60s;
    Fault over_the_limit;
    over_the_limit.status = 200;
    // One byte past the limit, the smallest body that has to be refused.
    over_the_limit.body = std::string(http::default_body_limit + 1, ' ');
    service->set_fault("/api/v3/message-sync", std::move(over_the_limit));
    auto const pass = sync();
    ASSERT_FALSE(pass);
    EXPECT_EQ(pass.error().message, "the synchronization response was invalid") << pass.error().cause;
    EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "0");
}

TEST_F(SynchronizationErrors, AServiceThatNobodyRunsCannotBeReached) {
    // Only the address differs from the fixture's own service, and sync() would use that one, so
    // the pass is started by hand.
    auto target = sync_service();
    target.base_url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/api/v3";
    auto const pass = runner.run(database::synchronize_user_data(database, events, std::move(target)));
    ASSERT_FALSE(pass);
    EXPECT_EQ(pass.error().message, "unable to connect to the server");
}

TEST_F(SynchronizationErrors, ADatabaseFailureIsShownAsItStands) {
    auto connection = ok(sqlite::Connection::open(database_file));
    ok(connection.execute_script("DROP TABLE synced_messages;"));
    auto const pass = sync();
    ASSERT_FALSE(pass);
    // SQLite's own text becomes the message, and there is no separate cause to show.
    EXPECT_EQ(pass.error().message, "no such table: synced_messages");
    EXPECT_EQ(pass.error().cause, "");
}

TEST_F(SynchronizationErrors, AStoredMemberIdThatIsNoUuidFailsTheProfileStep) {
    add_member_row("not-a-uuid");
    auto const pass = sync();
    ASSERT_FALSE(pass);
    // The parser's error is passed on unchanged, so the expected text is taken from the parser
    // itself.
    EXPECT_EQ(pass.error().message, uuid::Uuid::parse("not-a-uuid").error());
    // The pages before the profile step are kept.
    EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "2");
}
