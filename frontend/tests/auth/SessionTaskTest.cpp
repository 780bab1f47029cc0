// The session task against the loopback service and a real local database:
// restoring, signing in, registering and signing out, with the tables a
// change of account clears, the topics it publishes and the toasts.

#include "auth/SessionTask.h"

#include <fstream>
#include <iterator>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

#include "messaging/RecordingToasts.h"
#include "support/CheckpointGate.h"
#include "support/ReplyGate.h"
#include "support/ShellFixture.h"
#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane;
using namespace storvane::testing;
using namespace std::chrono_literals;
using domain::UserRole;

namespace {

constexpr std::string_view account_tables[] = {
    "synced_messages",         "conversation_projection",       "conversation_member_projection",
    "conversation_read_state", "current_user_projection",       "notification_projection",
    "store_projection",        "pending_store_projection",      "bill_projection",
    "store_group_projection",  "sub_order_projection",          "supplier_product_projection",
    "conversation_activity",   "conversation_unread_by_author",
};

// The message that fill_account_data stores.
constexpr std::string_view old_message_id = "0190a4b2-0000-7000-8000-000000000001";

class SessionTaskTest : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        if (HasFatalFailure()) return;
        changes.emplace(database::subscribe_projection_changes(
            events, {database::ProjectionTopic::CurrentUser, database::ProjectionTopic::Messages,
                     database::ProjectionTopic::Conversations, database::ProjectionTopic::Stores,
                     database::ProjectionTopic::Bills}));
    }

    auth::SessionServices services() const { return {*database, events, toasts, session_settings()}; }

    // Runs one action to its end and gives the state it left.
    auth::AuthState run(auth::AuthAction action, auth::SessionServices const& with) {
        bool done = false;
        host.tasks().spawn([&, action = std::move(action)]() mutable -> boost::asio::awaitable<void> {
            auto step = auth::run_auth_action(std::move(action), state, with);
            co_await std::move(step);
            done = true;
        });
        EXPECT_TRUE(host.run_until([&] { return done; }, 20s));
        return state.peek();
    }
    auth::AuthState run(auth::AuthAction action) { return run(std::move(action), services()); }

    auth::Login login(std::string role, std::string password = account_password) {
        return auth::Login{{role + "@example.com", std::move(password)}};
    }

    // The topics published since the last look, if any.
    std::optional<database::ProjectionTopicSet> published() {
        return runner.run_cancelled_after(database::wait_for_projection_change(*changes), 100ms);
    }

    // Rows in every account table and a cursor past them, as a synchronised
    // account leaves them.
    void fill_account_data() {
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(connection.execute_script(R"sql(
            INSERT INTO synced_messages (inbox_id, message_id, message_json, conversation_id, displayed) VALUES (1, '0190a4b2-0000-7000-8000-000000000001', '{}', 7, 1);
            INSERT INTO conversation_projection VALUES (7, '{}', '{}', 0);
            INSERT INTO conversation_member_projection VALUES (7, 'u', '{}', NULL);
            INSERT INTO conversation_read_state VALUES (8, 1);
            INSERT INTO current_user_projection (slot, role, profile_json) VALUES (1, 'merchant', '{}');
            INSERT INTO notification_projection VALUES ('m', '{}', 't', 0);
            INSERT INTO store_projection VALUES (3, '{}', 'active', '[]', 7);
            INSERT INTO pending_store_projection VALUES (4, '{}', 'selecting_manager', '[]', 8);
            INSERT INTO bill_projection VALUES (5, '{}');
            INSERT INTO store_group_projection VALUES (6, 3, '{}');
            INSERT INTO sub_order_projection VALUES (9, 10, '{}', 'placed', '{}', 't');
            INSERT INTO supplier_product_projection VALUES (11, '{}', 't');
            INSERT INTO product_category_cache VALUES (12, '{}');
            UPDATE product_category_sync_progress SET last_revision = 4;
            UPDATE message_sync_progress SET last_inbox_id = 99;
        )sql"));
        ASSERT_EQ(count("SELECT COUNT(*) FROM conversation_activity"), 1) << "the message left no activity";
        ASSERT_EQ(count("SELECT COUNT(*) FROM conversation_unread_by_author"), 1)
            << "the message is not unread";
    }

    // Whether the write-ahead log still holds `text`.
    bool log_holds(std::string_view text) const {
        std::ifstream log(database_file.string() + "-wal", std::ios::binary);
        std::string const bytes{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
        return bytes.find(text) != std::string::npos;
    }
    void expect_account_data_cleared() {
        EXPECT_FALSE(log_holds(old_message_id)) << "the old account's rows stay in the write-ahead log";
        for (auto table : account_tables)
            EXPECT_EQ(count("SELECT COUNT(*) FROM " + std::string(table)), 0) << table;
        EXPECT_EQ(count("SELECT last_inbox_id FROM message_sync_progress"), 0);
        // The categories are the same for every account.
        EXPECT_EQ(count("SELECT COUNT(*) FROM product_category_cache"), 1);
        EXPECT_EQ(count("SELECT last_revision FROM product_category_sync_progress"), 4);
    }

    // Whether the service has heard `count` logouts; they go out on the I/O
    // threads, which wake nothing here, so it looks again at short intervals.
    bool wait_for_logouts(std::size_t count) {
        auto const deadline = std::chrono::steady_clock::now() + 20s;
        while (requests_to("/api/v3/auth/logout") < count) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            host.run_until([] { return false; }, 10ms);
        }
        return true;
    }

    std::size_t requests_to(std::string_view path) const {
        return std::ranges::count_if(service->requests(),
                                     [&](auto const& request) { return request.target == path; });
    }

    ui::MemoryHost host;
    ui::Signal<auth::AuthState> state{auth::initial_auth_state()};
    std::shared_ptr<RecordingToasts> toasts = std::make_shared<RecordingToasts>();
    std::optional<database::ProjectionChangeReceiver> changes;
};

TEST_F(SessionTaskTest, RestoreWithoutAStoredSessionAsksNothingAndEndsRestoring) {
    auto const after = run(auth::Restore{});
    EXPECT_EQ(after, (auth::AuthState{std::nullopt, false, false}));
    EXPECT_EQ(service->request_count(), 0u);
    EXPECT_TRUE(toasts->messages().empty());
}

TEST_F(SessionTaskTest, RestoreChecksTheStoredTokenAndKeepsTheStoredRole) {
    store_session(session_token, "admin");
    auto const after = run(auth::Restore{});
    ASSERT_TRUE(after.session);
    EXPECT_EQ(*after.session, (auth::AuthSession{session_token, UserRole::admin}));
    EXPECT_FALSE(after.restoring);
    auto const requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/api/v3/auth/session");
    EXPECT_EQ(requests[0].authorization, "Bearer " + std::string(session_token));
    EXPECT_FALSE(published()) << "a restore publishes nothing";
}

TEST_F(SessionTaskTest, OnlyARefusalForgetsTheStoredSessionAndNoOutcomeSaysAWord) {
    enum class Reach { service, closed_port, tls_at_plain_service };
    struct Case {
        char const* name;
        std::optional<test_support::Fault> fault; // the service's answer, when it is reached
        Reach reach = Reach::service;
        bool restored;
        std::string token = session_token;
    };
    using test_support::Fault;
    auto const never_answers = std::make_shared<test_support::ReplyGate>();
    for (auto const& c : {
             Case{"401", Fault::error_status(401), Reach::service, false},
             Case{"403", Fault::error_status(403), Reach::service, false},
             Case{"404", Fault::error_status(404), Reach::service, false},
             Case{"a token no header can carry", std::nullopt, Reach::service, false, "t0ken\nX-Other: 1"},
             // The service said nothing about the session: it stands.
             Case{"500", Fault::error_status(500), Reach::service, true},
             Case{"503", Fault::error_status(503), Reach::service, true},
             Case{"408: the request took it too long", Fault::error_status(408), Reach::service, true},
             Case{"429: too many requests", Fault::error_status(429), Reach::service, true},
             Case{"accepted and never answered", Fault::held(never_answers), Reach::service, true},
             Case{"the connection dropped", Fault::dropped(), Reach::service, true},
             Case{"nobody listens", std::nullopt, Reach::closed_port, true},
             Case{"no TLS at the other end", std::nullopt, Reach::tls_at_plain_service, true},
             Case{"204", Fault::error_status(204), Reach::service, true},
             Case{"302", Fault::error_status(302), Reach::service, true},
         }) {
        SCOPED_TRACE(c.name);
        store_session(c.token, "supplier");
        state.set(auth::initial_auth_state());
        auto with = services();
        // The bound the program gives the check, made short.
        with.settings.endpoints.timeouts = http::Timeouts::whole_request(500ms);
        if (c.reach == Reach::closed_port)
            with.settings.endpoints.base_url =
                "http://127.0.0.1:" + std::to_string(closed_port()) + "/api/v3";
        if (c.reach == Reach::tls_at_plain_service)
            with.settings.endpoints.base_url =
                "https://127.0.0.1:" + std::to_string(service->port()) + "/api/v3";
        if (c.fault) service->set_fault("/api/v3/auth/session", test_support::Fault(*c.fault).once());
        auto const after = run(auth::Restore{}, with);
        EXPECT_FALSE(after.restoring);
        EXPECT_EQ(after.session,
                  c.restored ? std::optional(auth::AuthSession{c.token, UserRole::supplier}) : std::nullopt);
        EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), c.restored ? 1 : 0);
        EXPECT_TRUE(toasts->messages().empty());
        service->clear_faults();
        ok(sqlite::Connection::open(database_file)->execute("DELETE FROM local_session"));
    }
    never_answers->open();
}

TEST_F(SessionTaskTest, AStoredTokenThatNoLongerUnprotectsIsNoSession) {
    store_session(session_token, "merchant");
    std::filesystem::remove(key_file);
    auto const after = run(auth::Restore{});
    EXPECT_FALSE(after.session);
    EXPECT_FALSE(after.restoring);
    EXPECT_EQ(service->request_count(), 0u) << "nothing to check";
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 0);
    EXPECT_TRUE(toasts->messages().empty());
    EXPECT_FALSE(std::filesystem::exists(key_file)) << "reading never makes a key";
}

TEST_F(SessionTaskTest, AnUnknownStoredRoleIsAReadFailureThatKeepsTheRow) {
    store_session(session_token, "owner");
    auto const after = run(auth::Restore{});
    EXPECT_FALSE(after.session);
    EXPECT_FALSE(after.restoring);
    EXPECT_EQ(toasts->messages(),
              std::vector<std::string>{"Unable to read the local session: Matching variant not found"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 1);
    EXPECT_EQ(service->request_count(), 0u);
}

TEST_F(SessionTaskTest, ACommittedSignInClearsTheAccountDataStoresTheSessionThenPublishes) {
    fill_account_data();
    auto const after = run(login("provider"));
    ASSERT_TRUE(after.session);
    EXPECT_EQ(*after.session, (auth::AuthSession{session_token, UserRole::provider}));
    EXPECT_FALSE(after.busy);
    EXPECT_TRUE(after.restoring) << "only a restore ends restoring";
    expect_account_data_cleared();

    auto const row = sql_rows(database_file, "SELECT slot, token, expires_at, role FROM local_session");
    ASSERT_EQ(row.size(), 1u);
    EXPECT_EQ(row[0][0], "1");
    EXPECT_EQ(row[0][3], "provider");
    EXPECT_TRUE(row[0][2]->ends_with("+00:00")) << *row[0][2];
    EXPECT_EQ(row[0][1]->find(session_token), std::string::npos) << "the token is stored protected";
    EXPECT_EQ(ok(auth::TokenVault(key_file).open(*row[0][1])), session_token);

    EXPECT_EQ(published(), (database::ProjectionTopicSet{database::ProjectionTopic::CurrentUser,
                                                         database::ProjectionTopic::Messages,
                                                         database::ProjectionTopic::Stores}));
    EXPECT_FALSE(published()) << "published once";
    auto const requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/v3/auth/login");
    EXPECT_FALSE(requests[0].authorization);
    EXPECT_EQ(requests[0].body, R"({"email":"provider@example.com","password":"correct horse battery"})");
}

TEST_F(SessionTaskTest, RegistrationSendsItsBodyAsTypedAndSignsIn) {
    auto const after = run(auth::Register{{"new@example.com", "pass word", UserRole::supplier, "  Ada  "}});
    ASSERT_TRUE(after.session);
    EXPECT_EQ(after.session->role, UserRole::supplier);
    auto const requests = service->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/api/v3/auth/register");
    EXPECT_EQ(requests[0].content_type, "application/json");
    EXPECT_EQ(requests[0].body,
              R"({"email":"new@example.com","password":"pass word","role":"supplier","name":"  Ada  "})");
}

TEST_F(SessionTaskTest, AFailedSignInShowsOneToastAndChangesNothing) {
    struct Case {
        char const* name;
        std::optional<test_support::Fault> fault; // none: the service cannot be reached
        std::string toast;
    };
    Case const cases[] = {
        {"refused with a message", std::nullopt, "Invalid e-mail address or password."},
        {"refused without a body", test_support::Fault::error_status(401), "The request failed."},
        {"refused with a body of another shape", test_support::Fault::malformed_body(403),
         "The request failed."},
        {"accepted without a token",
         test_support::Fault{200, R"({"expires_at":"2030-01-01T00:00:00Z","role":"admin"})"},
         "The server response was invalid."},
        {"accepted with an unknown role",
         test_support::Fault{200, R"({"token":"t","expires_at":"2030-01-01T00:00:00Z","role":"owner"})"},
         "The server response was invalid."},
        {"unreachable", std::nullopt, "Unable to connect to the server."},
    };
    fill_account_data();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        service->clear_faults();
        auto with = services();
        auth::Login action = login("merchant");
        if (c.fault)
            service->set_fault("/api/v3/auth/login", *c.fault);
        else if (c.toast == "Unable to connect to the server.")
            with.settings.endpoints.base_url =
                "http://127.0.0.1:" + std::to_string(closed_port()) + "/api/v3";
        else
            action = login("merchant", "wrong password");
        auto const before = toasts->messages().size();
        auto const after = run(action, with);
        EXPECT_FALSE(after.session);
        EXPECT_FALSE(after.busy);
        auto const shown = toasts->messages();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back(), c.toast);
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM synced_messages"), 1) << "nothing cleared";
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 0);
    EXPECT_FALSE(published());
}

TEST_F(SessionTaskTest, ASessionThatCannotBeStoredLeavesTheTablesAsTheyWere) {
    fill_account_data();
    // A folder where the key file should be: no key can be read or made.
    std::filesystem::create_directories(key_file);
    auto const after = run(login("merchant"));
    EXPECT_FALSE(after.session);
    auto const shown = toasts->messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].starts_with("Unable to save the local session: ")) << shown[0];
    EXPECT_EQ(count("SELECT COUNT(*) FROM synced_messages"), 1);
    EXPECT_EQ(count("SELECT last_inbox_id FROM message_sync_progress"), 99);
    EXPECT_FALSE(published());
}

TEST_F(SessionTaskTest, ActionsQueuedBackToBackRunInOrderAndTheLaterSignInWins) {
    auto [handle, actions] = ui::Actions<auth::AuthAction>::make();
    host.tasks().spawn([actions = std::move(actions), this, with = services()]() mutable {
        return auth::run_auth_session(std::move(actions), state, with);
    });
    service->set_fault("/api/v3/auth/login", test_support::Fault::slow(300ms).once());
    handle.send(login("merchant"));
    handle.send(login("admin"));
    ASSERT_TRUE(host.run_until([&] { return state.peek().busy; }));
    EXPECT_TRUE(host.run_until(
        [&] {
            return state.peek().session && state.peek().session->role == UserRole::admin &&
                   !state.peek().busy;
        },
        20s));
    EXPECT_EQ(sql_value(database_file, "SELECT role FROM local_session"), "admin");
    EXPECT_EQ(requests_to("/api/v3/auth/login"), 2u);
}

TEST_F(SessionTaskTest, SignOutEndsTheSessionHereAndAtTheService) {
    ASSERT_TRUE(run(login("supplier")).session);
    ASSERT_TRUE(published());
    fill_account_data();
    auto const after = run(auth::SignOut{});
    EXPECT_FALSE(after.session);
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 0);
    expect_account_data_cleared();
    EXPECT_TRUE(published());
    // The service hears of it after the card shows.
    ASSERT_TRUE(wait_for_logouts(1));
    auto const requests = service->requests();
    ASSERT_EQ(requests.back().target, "/api/v3/auth/logout");
    EXPECT_EQ(requests.back().method, "POST");
    EXPECT_EQ(requests.back().authorization, "Bearer " + std::string(session_token));
    EXPECT_TRUE(toasts->messages().empty());
}

TEST_F(SessionTaskTest, SignOutWithoutASessionOrAServiceStillClearsLocally) {
    auto with = services();
    with.settings.endpoints.base_url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/api/v3";
    fill_account_data();
    EXPECT_FALSE(run(auth::SignOut{}, with).session);
    expect_account_data_cleared();
    EXPECT_TRUE(published());
    EXPECT_EQ(service->request_count(), 0u) << "no session, no request";

    state.update([](auth::AuthState& s) { s.session = auth::AuthSession{"gone", UserRole::merchant}; });
    EXPECT_FALSE(run(auth::SignOut{}, with).session)
        << "an unreachable service does not keep anyone signed in";
    EXPECT_TRUE(toasts->messages().empty());
}

TEST_F(SessionTaskTest, SignOutClearsOnlyOnceTheAccountsWorkHasEnded) {
    auto with = services();
    ASSERT_TRUE(run(login("merchant"), with).session);
    ASSERT_TRUE(published());
    fill_account_data();
    // What the workspace runs for the account, in two places.
    auto lease = with.work.lease();
    auto other = with.work.lease();

    bool done = false;
    host.tasks().spawn([&]() -> boost::asio::awaitable<void> {
        auto step = auth::run_auth_action(auth::SignOut{}, state, with);
        co_await std::move(step);
        done = true;
    });
    ASSERT_TRUE(host.run_until([&] { return state.peek().signing_out; }, 20s));
    EXPECT_TRUE(state.peek().session) << "no card yet";
    other.reset();
    host.settle();
    EXPECT_FALSE(done) << "one piece of the work still runs";
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 1) << "nothing is cleared meanwhile";
    EXPECT_EQ(count("SELECT COUNT(*) FROM synced_messages"), 1);

    // The last piece ends on the I/O threads.
    boost::asio::post(runner.io(), [lease = std::move(lease)]() mutable { lease.reset(); });
    ASSERT_TRUE(host.run_until([&] { return done; }, 20s));
    EXPECT_FALSE(state.peek().session);
    EXPECT_FALSE(state.peek().signing_out) << "the card shows";
    EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 0);
    expect_account_data_cleared();
    EXPECT_TRUE(published());
    EXPECT_TRUE(wait_for_logouts(1));
}

// A service that accepts the logout and never answers, or drops it: the
// card shows and the account's data is gone all the same, at once and
// without a word, and the next sign-in does not wait for it.
TEST_F(SessionTaskTest, SignOutShowsTheCardWithoutWaitingForTheService) {
    auto const never_answers = std::make_shared<test_support::ReplyGate>();
    struct Case {
        char const* name;
        test_support::Fault fault;
    };
    for (auto const& c : {Case{"accepted and never answered", test_support::Fault::held(never_answers)},
                          Case{"the connection dropped", test_support::Fault::dropped()}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(run(login("merchant")).session);
        ASSERT_TRUE(published());
        fill_account_data();
        auto const logouts = requests_to("/api/v3/auth/logout");
        service->set_fault("/api/v3/auth/logout", test_support::Fault(c.fault).once());
        auto const after = run(auth::SignOut{});
        EXPECT_FALSE(after.session) << "the card shows";
        EXPECT_FALSE(after.signing_out);
        EXPECT_FALSE(after.busy);
        EXPECT_EQ(count("SELECT COUNT(*) FROM local_session"), 0);
        expect_account_data_cleared();
        EXPECT_TRUE(published());
        ASSERT_TRUE(wait_for_logouts(logouts + 1)) << "the service is told all the same";
        EXPECT_TRUE(run(login("merchant")).session) << "a sign-in right after";
        EXPECT_TRUE(published());
        EXPECT_TRUE(toasts->messages().empty());
        ok(sqlite::Connection::open(database_file)
               ->execute_script("DELETE FROM local_session; DELETE FROM product_category_cache;"));
        state.set(auth::initial_auth_state());
        service->clear_faults();
    }
    EXPECT_EQ(never_answers->arrivals(), 1u);
    never_answers->open();
}

// The database's own checkpoint runs when a commit has made the log long;
// held half-way, it has the log's checkpoint lock, which no other
// checkpoint can take. A sign-in or sign-out committed beside it has
// succeeded all the same, and the log is emptied once it is its turn.
TEST_F(SessionTaskTest, ASignInOrOutBesideTheDatabasesCheckpointSucceedsAndThenEmptiesTheLog) {
    struct Case {
        char const* name;
        auth::AuthAction action;
        bool signed_in;
    };
    Case const cases[] = {{"sign-in", login("merchant"), true}, {"sign-out", auth::SignOut{}, false}};
    CheckpointGate gate;
    fill_account_data();
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        gate.arm();
        // Some 4,500 pages in one commit: longer than the log may grow.
        auto lengthen = [](sqlite::Connection& connection) {
            return connection.execute(
                "INSERT INTO synced_messages (inbox_id, message_id, message_json) "
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4500) "
                "SELECT 100 + i, 'bulk-' || i, zeroblob(3000) FROM n");
        };
        ASSERT_TRUE(runner.run(database->run(lengthen)));
        ASSERT_TRUE(gate.wait_until_held()) << "no checkpoint came";

        bool done = false;
        auto const with = services();
        host.tasks().spawn([&, action = c.action]() mutable -> boost::asio::awaitable<void> {
            auto step = auth::run_auth_action(std::move(action), state, with);
            co_await std::move(step);
            done = true;
        });
        ASSERT_TRUE(host.run_until(
            [&] { return state.peek().session.has_value() == c.signed_in || !toasts->messages().empty(); },
            20s));
        EXPECT_TRUE(toasts->messages().empty()) << toasts->messages().front();
        EXPECT_EQ(state.peek().session.has_value(), c.signed_in);
        EXPECT_TRUE(published());
        EXPECT_EQ(count("SELECT COUNT(*) FROM synced_messages"), 0);

        gate.open();
        ASSERT_TRUE(host.run_until([&] { return done; }, 20s));
        EXPECT_FALSE(log_holds("bulk-1")) << "the cleared rows stay in the write-ahead log";
        expect_account_data_cleared();
        EXPECT_TRUE(toasts->messages().empty());
    }
}

} // namespace
