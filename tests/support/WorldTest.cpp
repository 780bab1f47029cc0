// The seeded worlds go through the program's own synchronisation pass into a
// fresh local database without a refusal, the program's queries find there
// what each world's summary says, and the service answers the workspaces'
// commands with messages that project too.

#include "support/World.h"

#include <filesystem>
#include <functional>
#include <set>

#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>
#include <unistd.h>

#include "billing/Billing.h"
#include "database/BillingSummary.h"
#include "database/ConversationQueries.h"
#include "database/Database.h"
#include "database/LocalSchema.h"
#include "database/MemberQueries.h"
#include "database/StoreQueries.h"
#include "database/SupplierQueries.h"
#include "database/Synchronization.h"
#include "domain/Payloads.h"
#include "http/Client.h"
#include "json/Value.h"
#include "stores/StoreLoaders.h"
#include "support/AsyncRunner.h"
#include "support/ControlRoutes.h"
#include "support/TestService.h"
#include "support/WorldBuilder.h"
#include "updater/UpdateCheck.h"
#include "uuid/TimeOrdered.h"
#include "websocket/Connection.h"
#include "workspace/Notifications.h"

using namespace storvane;
using namespace storvane::test_support;
using namespace std::chrono_literals;

namespace {

namespace command = domain::client_message_content;

// Every day of the year is some world's day; this one is a Monday.
time::Timestamp const world_day{time::days_from_civil(2025, 6, 2) * 86'400, 0};
// Noon of the same day, 43200 seconds after midnight. It stands for the current time when bill
// periods are judged, and it is the time of the uploaded order.
time::Timestamp const world_noon{world_day.seconds + 43'200, 0};

// Scans the members of a JSON object for a name and returns the first match. The result refers
// into value, so value must outlive it. A missing key is recorded as a test failure and the test
// goes on with an empty value, which is static because a reference to it is returned.
json::Value const& at(json::Value const& value, std::string_view key) {
    for (auto const& [name, member] : value.as_object())
        if (name == key) return member;
    static json::Value const none;
    ADD_FAILURE() << "no member " << key;
    return none;
}

// A JSON number may be held as signed or as unsigned. Both are brought to one signed type, so that
// ids and counts compare directly with those of the database.
std::int64_t integer(json::Value const& value) {
    return value.kind() == json::Value::Kind::signed_integer ? value.as_signed()
                                                             : static_cast<std::int64_t>(value.as_unsigned());
}

// Unwraps a result or throws. Throwing, unlike ASSERT, also works in functions that return a value
// and in the fixture's member initialisers, and googletest reports the exception as a failure. The
// kind of error, a plain string or an object with a message, is told apart at compile time. The
// value is moved out, so move-only results pass through, and a void result returns nothing.
template <class T, class E> T ok(std::expected<T, E> result) {
    if (!result) {
        if constexpr (std::is_same_v<E, std::string>)
            throw std::runtime_error("unexpected error: " + result.error());
        else
            throw std::runtime_error("unexpected error: " + std::string(result.error().message));
    }
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

// A world served by the test service, and a fresh local database to
// synchronise it into.
template <class Param> class WorldFixture : public ::testing::TestWithParam<Param> {
  protected:
    // Starts the service, loads it with the role's world and creates the tables of the local
    // database. The database member opened the file when the fixture was built, but nothing may
    // read or synchronise before the schema is there. The summary is parsed while the world is
    // still whole, since serve_world takes the world by move. Derived fixtures call this from
    // SetUp, after construction, so that an overriding make_world is used.
    void serve(WorldRole role) {
        auto started = TestService::start();
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        install_control_routes(*service);
        auto world = make_world(role);
        auto summary_value = json::parse_value(world.summary);
        ASSERT_TRUE(summary_value) << world.summary;
        summary = std::move(*summary_value);
        auto served = serve_world(*service, std::move(world));
        ASSERT_TRUE(served) << served.error();
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(database::prepare_local_schema(connection));
    }

    // Runs before the members are destroyed, while the database still has its file open. POSIX
    // lets an open file be unlinked and keeps it usable until it is closed.
    void TearDown() override { std::filesystem::remove_all(directory); }

    virtual World make_world(WorldRole role) { return build_world(role, world_day); }

    // Runs one synchronisation pass to its end and returns the status, leaving it to the caller to
    // assert on it. Tests call it again after a command, because send changes only the service and
    // the local copy learns of the answer through a pass.
    database::SyncStatus sync() {
        auto client = ok(http::Client::create(runner.io(), http::Timeouts::whole_request(30s)));
        auto pass = database::synchronize_user_data(
            database, events, {std::move(client), service->base_url(), "test-token", 500});
        return runner.run(std::move(pass));
    }

    // Runs the work with a connection on the database's executor and blocks until it is done. A
    // loader function can be passed directly; a lambda serves to bind an id. A failed read throws
    // through ok.
    template <class F> auto read(F work) { return ok(runner.run(database.run(std::move(work)))); }

    // Sends one request with the test token. A reply with an error status is still a reply and
    // comes back for the caller to check. A failed exchange is recorded as a test failure and
    // gives an empty response, so the caller goes on to its own checks.
    http::Response call(http::Method method, std::string const& url,
                        std::optional<std::string> body = std::nullopt) {
        auto client = ok(http::Client::create(runner.io(), http::Timeouts::whole_request(30s)));
        auto response =
            runner.run(client.send(http::Request{method, url, std::string("test-token"), std::move(body)}));
        EXPECT_TRUE(response) << url << ": " << response.error().message;
        return response ? *response : http::Response{};
    }

    // Posts a command as the workspaces do.
    void send(std::int64_t conversation_id, domain::ClientMessageContent content) {
        // Each message gets a fresh id, so sending the same content twice posts two messages. The
        // service acknowledges with 204, which has no body; its answers to the command arrive
        // through the inbox.
        std::string body;
        domain::write_outgoing_message(body,
                                       domain::OutgoingMessage{uuid::new_time_ordered(), std::move(content)});
        auto const reply =
            call(http::Method::post,
                 service->base_url() + "/conversations/" + std::to_string(conversation_id) + "/messages",
                 std::move(body));
        EXPECT_EQ(reply.status, 204u);
    }

    json::Value const& hint(std::string_view key) const { return at(at(summary, "hints"), key); }

    // The inbox after `after_inbox_id`, as a synchronisation pass reads it.
    std::vector<domain::VisibleMessage> inbox_after(std::int64_t after_inbox_id) {
        std::vector<domain::VisibleMessage> messages;
        // Follows the cursor page by page: the next_inbox_id of one page is where the next request
        // starts. The loop ends with the first page whose has_more is false, after that page's
        // items have been kept.
        for (;;) {
            auto page = ok(domain::parse_message_sync_response(
                call(http::Method::get,
                     service->base_url() + "/message-sync?after_inbox_id=" + std::to_string(after_inbox_id))
                    .body));
            std::ranges::move(page.items, std::back_inserter(messages));
            after_inbox_id = page.next_inbox_id;
            if (!page.has_more) return messages;
        }
    }

    // Each conversation of the summary reads through the index what
    // reading every stored message and keeping its shown ones gives.
    void expect_indexed_reads_as_the_full_read() {
        // Needs a pass before it, since without messages both sides would be empty and agree
        // trivially. The vectors are compared whole, so the order of the messages counts too.
        // Kinds that is_displayed_message_kind rejects are dropped from the expected side, because
        // the indexed read must leave them out.
        auto const all = read(&database::load_synced_messages);
        for (auto const& conversation : at(summary, "conversations").as_array()) {
            auto const id = integer(at(conversation, "conversation_id"));
            std::vector<domain::VisibleMessage> expected;
            for (auto const& message : all)
                if (message.conversation_id == id && database::is_displayed_message_kind(message.content))
                    expected.push_back(message);
            EXPECT_EQ(read([id](sqlite::Connection& connection) {
                          return database::load_conversation_messages(connection, id);
                      }),
                      expected)
                << id;
        }
    }

    json::Value summary;
    std::unique_ptr<TestService> service;
    AsyncRunner runner;
    // Members are built in this order and destroyed in reverse. The database needs the pool's
    // executor and the path of its file, so both stand above it, and it is gone before the pool
    // is.
    boost::asio::thread_pool workers{2};
    // The process id and a new UUID make the name unique, so that test processes running side by
    // side do not share a database.
    std::filesystem::path directory = [] {
        auto path = std::filesystem::temp_directory_path() / ("storvane-world-" + std::to_string(::getpid()) +
                                                              "-" + uuid::new_time_ordered().to_string());
        std::filesystem::create_directories(path);
        return path;
    }();
    std::filesystem::path database_file = directory / "stov-local.db";
    database::Database database = ok(database::Database::open(database_file, workers.get_executor()));
    database::ProjectionEvents events;
};

// Its tests run once for each role of an instantiation. A fixture derived from it forms a suite of
// its own and needs its own instantiation below.
class WorldTest : public WorldFixture<WorldRole> {
  protected:
    void SetUp() override { serve(GetParam()); }
};

// Names the test instances. googletest wants such names unique and made of letters, digits and
// underscores.
std::string role_name(::testing::TestParamInfo<WorldRole> const& info) {
    return std::string(world_role_name(info.param));
}

// Goes through the summary section by section and compares it with what the program's loaders read
// from the local database. Stores and group members are compared index by index, so their order
// counts. Conversations and groups are looked up by id, so theirs does not.
TEST_P(WorldTest, ProjectsWithoutRefusalAsItsSummarySays) {
    auto const synced = sync();
    ASSERT_TRUE(synced) << synced.error().message << ": " << synced.error().cause;

    auto const user = read(&database::load_current_user);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->profile.email, at(at(summary, "account"), "email").as_string());
    EXPECT_EQ(read(&database::load_current_user_id)->to_string(),
              at(at(summary, "account"), "user_id").as_string());

    // Every conversation, with the counts its list row shows.
    auto const conversations = read(&database::load_conversation_summaries);
    auto const& expected_conversations = at(summary, "conversations").as_array();
    // Equal counts, together with finding each expected id, rule out an extra conversation as long
    // as the ids are distinct. The test stops here on a difference, because checks of single rows
    // mean little on a wrong list.
    ASSERT_EQ(conversations.size(), expected_conversations.size());
    for (auto const& expected : expected_conversations) {
        auto const id = integer(at(expected, "conversation_id"));
        auto const found =
            std::ranges::find(conversations, id, &database::ConversationSummary::conversation_id);
        ASSERT_NE(found, conversations.end()) << id;
        EXPECT_EQ(static_cast<std::int64_t>(found->unread_count), integer(at(expected, "unread"))) << id;
        auto const messages = read([id](sqlite::Connection& connection) {
            return database::load_conversation_messages(connection, id);
        });
        EXPECT_EQ(static_cast<std::int64_t>(messages.size()), integer(at(expected, "displayed_messages")))
            << id;
    }

    auto const& badges = at(summary, "badges");
    // A conversation counts once however many unread messages it has, and only if
    // is_contact_subject accepts its subject. Sub-orders have a badge of their own, counted just
    // below.
    EXPECT_EQ(std::ranges::count_if(conversations,
                                    [](auto const& conversation) {
                                        return conversation.unread_count > 0 &&
                                               database::is_contact_subject(conversation.subject);
                                    }),
              integer(at(badges, "conversations_needing_attention")));
    EXPECT_EQ(std::ranges::count_if(read(&database::load_sub_orders_with_unread_counts),
                                    [](auto const& sub_order) { return sub_order.unread_count != 0; }),
              integer(at(badges, "sub_orders_needing_attention")));

    // Members all have their profiles.
    auto const contacts = read(&database::load_all_conversation_members);
    for (auto const& contact : contacts)
        EXPECT_FALSE(contact.profile.display_name.empty());

    auto const stores = read(&database::load_stores);
    auto const& expected_stores = at(summary, "stores").as_array();
    ASSERT_EQ(stores.size(), expected_stores.size());
    for (std::size_t i = 0; i < stores.size(); ++i) {
        EXPECT_EQ(stores[i].store_id, integer(at(expected_stores[i], "store_id")));
        EXPECT_EQ(stores[i].definition.name, at(expected_stores[i], "name").as_string());
        EXPECT_EQ(json::wire_name(stores[i].status), at(expected_stores[i], "status").as_string());
        EXPECT_EQ(stores[i].conversation_id, integer(at(expected_stores[i], "conversation_id")));
    }

    // Each store's groups, with their members and shares.
    for (auto const& expected : at(summary, "groups").as_array()) {
        auto const groups =
            read([store_id = integer(at(expected, "store_id"))](sqlite::Connection& connection) {
                return stores::load_store_groups(connection, store_id);
            });
        auto const group =
            std::ranges::find(groups, integer(at(expected, "group_id")), &domain::StoreGroup::id);
        ASSERT_NE(group, groups.end());
        EXPECT_EQ(group->definition.name, at(expected, "name").as_string());
        auto const& members = at(expected, "members").as_array();
        ASSERT_EQ(group->members.size(), members.size());
        for (std::size_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(group->members[i].user_id.to_string(), at(members[i], "user_id").as_string());
            EXPECT_EQ(group->members[i].share_bps, integer(at(members[i], "share_bps")));
        }
    }

    auto const categories = read(&database::load_product_categories);
    EXPECT_EQ(static_cast<std::int64_t>(categories.size()), integer(at(at(summary, "categories"), "total")));

    auto const notifications = read(&workspace::load_notifications);
    EXPECT_EQ(static_cast<std::int64_t>(notifications.size()),
              integer(at(at(summary, "notifications"), "total")));

    // The billing page's figures.
    auto const& bills_summary = at(summary, "bills");
    auto const balances = read(&database::load_billing_balances);
    EXPECT_EQ(balances.balance.amount_minor, integer(at(bills_summary, "balance_minor")));
    EXPECT_EQ(balances.frozen_amount.amount_minor, integer(at(bills_summary, "frozen_minor")));
    EXPECT_EQ(balances.credit_limit.amount_minor, integer(at(bills_summary, "credit_limit_minor")));
    auto const bills = read(&database::load_bills);
    EXPECT_EQ(static_cast<std::int64_t>(bills.size()), integer(at(bills_summary, "total")));
    // Counts the bills that the program's own filter lets through for a period, with noon of the
    // world's day as the current time. Only the period differs between the two calls.
    auto const shown = [&](billing::BillingPeriod period) {
        return static_cast<std::int64_t>(std::ranges::count_if(bills, [&](auto const& bill) {
            return billing::bill_matches_filters(bill, {"", std::nullopt, period}, world_noon);
        }));
    };
    EXPECT_EQ(shown(billing::BillingPeriod::last_30_days), integer(at(bills_summary, "last_30_days")));
    EXPECT_EQ(shown(billing::BillingPeriod::last_90_days), integer(at(bills_summary, "last_90_days")));

    if (GetParam() == WorldRole::supplier) {
        EXPECT_EQ(read(&database::load_supplier_products).size(), at(summary, "products").as_array().size());
        auto const sub_orders = read(&database::load_sub_orders_with_unread_counts);
        EXPECT_EQ(sub_orders.size(), at(summary, "sub_orders").as_array().size());
        // The set keeps one entry for each status. The supplier's eight sub-orders include two
        // pending ones, which leaves seven.
        std::set<domain::SubOrderStatus> statuses;
        for (auto const& sub_order : sub_orders)
            statuses.insert(sub_order.status);
        EXPECT_EQ(statuses.size(), 7u) << "a sub-order in every status";
    }

    // The administrator's lists read as the workspace reads them.
    auto const inquiries = domain::parse_contact_inquiry_list(
        call(http::Method::get, service->base_url() + "/admin/contact-inquiries").body);
    ASSERT_TRUE(inquiries);
    auto const certifications = domain::parse_provider_certification_list(
        call(http::Method::get, service->base_url() + "/admin/provider-certifications").body);
    ASSERT_TRUE(certifications);
    // Both lists have to parse for every role, but their sizes are compared for the administrator
    // only.
    if (GetParam() == WorldRole::admin) {
        EXPECT_EQ(inquiries->size(), at(summary, "contact_inquiries").as_array().size());
        EXPECT_EQ(certifications->size(), at(at(summary, "certifications"), "items").as_array().size());
    }
}

// Needs no synchronisation: it logs in with the email and password the summary offers and compares
// the role in the reply. world_role_name must therefore agree with the wire names of the domain's
// roles.
TEST_P(WorldTest, SignsInWithTheSummarysCredentials) {
    auto const& account = at(summary, "account");
    std::string body;
    domain::write_login_request(body,
                                {at(account, "email").as_string(), at(account, "password").as_string()});
    auto const reply = call(http::Method::post, service->base_url() + "/auth/login", body);
    ASSERT_EQ(reply.status, 200u) << reply.body;
    EXPECT_EQ(json::wire_name(ok(domain::parse_auth_response(reply.body)).role), world_role_name(GetParam()));
}

// A demonstration's update check finds the program that runs, and so no
// update and no error.
TEST_P(WorldTest, TheReleaseEndpointHasNoNewerRelease) {
    // The version given is the program's own. The path lies in the fixture's new directory, so a
    // file found there afterwards could only come from the check itself, and its absence shows
    // that nothing was put there.
    updater::UpdateSettings settings{service->base_url() + "/app/releases/windows/latest",
                                     STORVANE_PROGRAM_VERSION,
                                     http::Timeouts::whole_request(30s),
                                     1 << 20,
                                     directory / "storvane",
                                     {}};
    auto const checked = runner.run(updater::check_for_update(runner.io(), std::move(settings)));
    ASSERT_TRUE(checked) << checked.error().chain();
    EXPECT_EQ(*checked, updater::UpdateOutcome::current);
    EXPECT_FALSE(std::filesystem::exists(directory / "storvane"));
}

TEST_P(WorldTest, EachConversationReadsThroughItsIndexAsTheFullReadGives) {
    auto const synced = sync();
    ASSERT_TRUE(synced) << synced.error().message << ": " << synced.error().cause;
    expect_indexed_reads_as_the_full_read();
}

INSTANTIATE_TEST_SUITE_P(Roles, WorldTest,
                         ::testing::Values(WorldRole::merchant, WorldRole::provider, WorldRole::supplier,
                                           WorldRole::admin),
                         role_name);

// ---- a busy year ----------------------------------------------------------------------

class BusyWorldTest : public WorldTest {
  protected:
    // Counts the messages of the whole world, not its conversations.
    static constexpr std::size_t size = 3'000;
    // Reached from serve through the virtual call. The messages are counted here because the world
    // is moved into the service afterwards. ok turns a refusal of the size into a test failure.
    World make_world(WorldRole role) override {
        auto world = ok(build_world(role, world_day, size));
        served_messages = world.messages.size();
        return world;
    }
    std::size_t served_messages = 0;
};

// Repeats the conversation checks on a world of exactly 3000 messages, where an index that picks
// the wrong rows shows up more readily than in a small one. The sections on stores, bills and
// notifications are left to the test of the small worlds.
TEST_P(BusyWorldTest, HoldsItsSizeInConversationsOfAboutAHundredAndProjectsAsItsSummarySays) {
    auto const synced = sync();
    ASSERT_TRUE(synced) << synced.error().message << ": " << synced.error().cause;
    EXPECT_EQ(served_messages, size);
    auto const conversations = read(&database::load_conversation_summaries);
    ASSERT_EQ(conversations.size(), at(summary, "conversations").as_array().size());
    std::int64_t largest = 0;
    for (auto const& expected : at(summary, "conversations").as_array()) {
        auto const id = integer(at(expected, "conversation_id"));
        auto const found =
            std::ranges::find(conversations, id, &database::ConversationSummary::conversation_id);
        ASSERT_NE(found, conversations.end()) << id;
        EXPECT_EQ(static_cast<std::int64_t>(found->unread_count), integer(at(expected, "unread"))) << id;
        largest = std::max(largest, integer(at(expected, "displayed_messages")));
    }
    // Only the largest conversation is held to an exact figure, 100 displayed messages. Smaller
    // ones pass, so the messages need not divide evenly.
    EXPECT_EQ(largest, 100);
    expect_indexed_reads_as_the_full_read();
}

// Given a size, build_world returns a result that may be a refusal. A single message is enough for
// the merchant, while the other three roles refuse even a size of a thousand.
TEST(BusyWorld, OnlyTheMerchantsWorldTakesASize) {
    EXPECT_TRUE(build_world(WorldRole::merchant, world_day, 1));
    for (auto const role : {WorldRole::provider, WorldRole::supplier, WorldRole::admin})
        EXPECT_FALSE(build_world(role, world_day, 1'000)) << world_role_name(role);
}

INSTANTIATE_TEST_SUITE_P(Roles, BusyWorldTest, ::testing::Values(WorldRole::merchant), role_name);

// ---- the service's answers to commands ----------------------------------------------

class WorldCommandsTest : public WorldTest {};

// The first pass gives the local copy the seeded world. Each branch then sends its commands,
// synchronises again and looks at the outcome in the local database; the administrator's branch
// also looks at the list the service itself gives.
TEST_P(WorldCommandsTest, AnswersTheRolesMainCommands) {
    ASSERT_TRUE(sync());
    switch (GetParam()) {
    case WorldRole::merchant: {
        auto const conversation = integer(at(hint("text_conversation"), "conversation_id"));
        send(conversation, command::SendConversationText{"Packed and ready for pickup."});
        send(11, command::CreateStore{{domain::StorePlatform::shopify, "Wren & Willow",
                                       "https://wren.example", std::nullopt}});
        auto const group = integer(at(hint("team_editor"), "custom_group_id"));
        send(integer(at(hint("team_editor"), "conversation_id")), command::RenameStoreGroup{group, "Studio"});
        ASSERT_TRUE(sync());
        auto const messages = read([conversation](sqlite::Connection& connection) {
            return database::load_conversation_messages(connection, conversation);
        });
        ASSERT_FALSE(messages.empty());
        // std::get throws if the last message is of another kind, so this also shows that the text
        // is still the newest message in its conversation after the two later commands.
        EXPECT_EQ(std::get<domain::message_content::ConversationTextSent>(messages.back().content).text,
                  "Packed and ready for pickup.");
        auto const stores = read(&database::load_stores);
        // The new store is the fifth and stands last in the order of the loader.
        EXPECT_EQ(stores.size(), 5u);
        EXPECT_EQ(stores.back().definition.name, "Wren & Willow");
        break;
    }
    case WorldRole::provider: {
        auto const lena = ok(uuid::Uuid::parse(at(hint("addable_contact"), "user_id").as_string()));
        // Has to be read before the command, so that the count after the pass can be compared with
        // it: exactly one member more.
        auto const before = read(&database::load_all_conversation_members).size();
        send(11, command::AddProviderContact{lena});
        ASSERT_TRUE(sync());
        EXPECT_EQ(read(&database::load_all_conversation_members).size(), before + 1);
        break;
    }
    case WorldRole::supplier: {
        // In the supplier's world this is conversation 202 of sub-order 602, which is being
        // prepared, so the next step for it is shipped.
        auto const conversation = integer(at(hint("confirm_shipment"), "conversation_id"));
        send(conversation,
             command::AdvanceSubOrder{domain::supplier_sub_order_action::MarkShipped{"UPS", "1Z42"}});
        ASSERT_TRUE(sync());
        auto const sub_orders = read(&database::load_sub_orders_with_unread_counts);
        auto const found =
            std::ranges::find(sub_orders, conversation, &database::SubOrderProjection::conversation_id);
        ASSERT_NE(found, sub_orders.end());
        EXPECT_EQ(found->status, domain::SubOrderStatus::shipped);
        break;
    }
    case WorldRole::admin: {
        auto const certification = integer(at(hint("claimable"), "certification_id"));
        send(11, command::ClaimProviderCertificationReview{certification});
        // Fetches the list anew at each call, since the claim and the approval change it. It comes
        // straight from the service, so a change shows here without a synchronisation pass.
        auto const list = [&] {
            return ok(domain::parse_provider_certification_list(
                call(http::Method::get, service->base_url() + "/admin/provider-certifications").body));
        };
        auto const items = list();
        auto const found =
            std::ranges::find(items, certification, &domain::ProviderCertificationListItem::certification_id);
        ASSERT_NE(found, items.end());
        auto const item = *found;
        EXPECT_EQ(item.status, domain::CertificationStatus::reviewing);
        EXPECT_TRUE(item.assigned_to_current_admin);
        // The decision goes into the application's own conversation, whose id comes from the list
        // item. The claim stands before it because it is what assigns the review to this
        // administrator.
        send(item.conversation_id, command::ReviewProviderCertification{domain::review_decision::Approve{}});
        auto const category = integer(at(hint("category_to_edit"), "category_id"));
        send(11, command::UpdateProductCategory{category, {"Candles", "Candles and home scents."}, true});
        ASSERT_TRUE(sync());
        auto const decided = list();
        EXPECT_EQ(std::ranges::find(decided, certification,
                                    &domain::ProviderCertificationListItem::certification_id)
                      ->status,
                  domain::CertificationStatus::approved);
        // The messages about the conversation's creation and its members are not displayed and so
        // are not counted, which leaves these three.
        EXPECT_EQ(read([conversation = item.conversation_id](sqlite::Connection& connection) {
                      return database::load_conversation_messages(connection, conversation);
                  }).size(),
                  3u)
            << "the application, the review's start and the approval";
        auto const categories = read(&database::load_product_categories);
        EXPECT_EQ(std::ranges::find(categories, category, &domain::ProductCategory::id)->definition.name,
                  "Candles");
        break;
    }
    }
    EXPECT_FALSE(service->posts().empty());
}

INSTANTIATE_TEST_SUITE_P(Roles, WorldCommandsTest,
                         ::testing::Values(WorldRole::merchant, WorldRole::provider, WorldRole::supplier,
                                           WorldRole::admin),
                         role_name);

// ---- the service's reaction to each command --------------------------------------------

namespace interaction = domain::conversation_interaction;
namespace subject = domain::conversation_subject;

// What a case hands back to be posted: the conversation to post into and the command itself.
struct Posted {
    std::int64_t conversation_id = 0;
    domain::ClientMessageContent content;
};

// Declared ahead because the functions in ReactionCase take the fixture, while the fixture has
// ReactionCase as its parameter.
class WorldReactionsTest;

// One command as a workspace posts it, and the messages the service answers
// with, in order, each as "where kind": where is "account" (the account's
// own conversation), "here" (the conversation posted into), "newN" (the
// N-th conversation that the local copy did not hold) or the id of another
// one it held. `check` looks at what the local copy makes of the answer.
struct ReactionCase {
    std::string name;
    WorldRole role;
    // Builds the command from the synchronised world. It may post preparatory commands through the
    // fixture, but it leaves the returned one for answer_to to send.
    std::function<Posted(WorldReactionsTest&)> command;
    std::vector<std::string> replies;
    // Empty by default and then not called. Otherwise it runs after the answer has been
    // synchronised, with the ids behind new1, new2 and so on in opened.
    std::function<void(WorldReactionsTest&, Posted const&, std::vector<std::int64_t> const& opened)> check =
        {};
};

// googletest finds this by argument-dependent lookup and uses it to print a parameter. Without it,
// a failure would show the raw bytes of the case.
void PrintTo(ReactionCase const& c, std::ostream* out) {
    *out << c.name;
}

// The cases are lambdas outside the class, so the helpers they call have to be public. The using
// declarations do that for three protected members of the base.
class WorldReactionsTest : public WorldFixture<ReactionCase> {
  public:
    using WorldFixture::hint;
    using WorldFixture::inbox_after;
    using WorldFixture::read;

    // Cases look up prompts and conversations in the local copy, so it must hold the seeded world
    // before a test begins.
    void SetUp() override {
        serve(GetParam().role);
        ASSERT_TRUE(sync());
    }

    std::int64_t hinted(std::string_view key) { return integer(at(hint(key), "conversation_id")); }
    std::int64_t hinted(std::string_view key, std::string_view field) {
        return integer(at(hint(key), field));
    }
    uuid::Uuid person(json::Value const& value) {
        return ok(uuid::Uuid::parse(at(value, "user_id").as_string()));
    }
    uuid::Uuid person(std::string_view key) { return person(hint(key)); }
    uuid::Uuid me() { return person(at(summary, "account")); }

    std::vector<database::ConversationSummary> conversations() {
        return read(&database::load_conversation_summaries);
    }
    // Returns a copy, because the list it searches ends with the call. A missing id throws, which
    // spares the cases a check of their own.
    database::ConversationSummary conversation(std::int64_t id) {
        auto const all = conversations();
        auto const found = std::ranges::find(all, id, &database::ConversationSummary::conversation_id);
        if (found == all.end()) throw std::runtime_error("no conversation " + std::to_string(id));
        return *found;
    }
    // The first conversation with a pending prompt of kind P, and the prompt.
    template <class P> std::pair<std::int64_t, P> prompt() {
        // The order of the loader decides which prompt comes first when there are several of the
        // kind. The prompt is copied into the result, because the summaries vanish when the loop
        // is left. Finding none is an error and throws.
        for (auto const& summary : conversations())
            for (auto const& pending : summary.context.active_interactions)
                if (auto const* found = std::get_if<P>(&pending)) return {summary.conversation_id, *found};
        throw std::runtime_error("no such prompt");
    }
    // The first conversation about a subject of kind S.
    template <class S> std::int64_t about() {
        for (auto const& summary : conversations())
            if (std::holds_alternative<S>(summary.subject)) return summary.conversation_id;
        throw std::runtime_error("no such conversation");
    }
    // Posts a command whose answer a case builds on, and takes the answer in.
    void post_before(std::int64_t conversation_id, domain::ClientMessageContent content) {
        // The pass after this makes the answer visible to prompt and the other lookups, which read
        // the local copy and not the service.
        send(conversation_id, std::move(content));
        ASSERT_TRUE(sync());
    }

    // The answer to `posted`, each message as "where kind"; `opened` gets
    // the conversations it opened, in order.
    std::vector<std::string> answer_to(Posted const& posted, std::vector<std::int64_t>& opened) {
        // Sets a mark at the newest inbox entry, or 0 for an empty inbox, so that only what
        // arrives after the post is read below. The known conversations are those of the local
        // copy, so it must be up to date before the call, and no pass may run until the answer has
        // been sorted.
        auto const before = inbox_after(0);
        auto const last = before.empty() ? 0 : before.back().inbox_id;
        std::set<std::int64_t> known;
        for (auto const& summary : conversations())
            known.insert(summary.conversation_id);
        send(posted.conversation_id, posted.content);
        std::vector<std::string> replies;
        for (auto const& message : inbox_after(last)) {
            auto const id = message.conversation_id;
            std::string where;
            // The order of these tests matters: a command posted into the account's conversation
            // has its answer listed as account and not as here, because this test comes first.
            if (id == world::account_conversation)
                where = "account";
            else if (id == posted.conversation_id)
                where = "here";
            else if (known.contains(id))
                where = std::to_string(id);
            else {
                // An unknown id is appended once, and its place in the list gives the number. With
                // opened empty at the start, the first unknown conversation becomes new1 for all
                // its messages and the next one becomes new2.
                if (std::ranges::find(opened, id) == opened.end()) opened.push_back(id);
                where = "new" + std::to_string(std::ranges::find(opened, id) - opened.begin() + 1);
            }
            replies.push_back(
                where + " " +
                std::string(json::TaggedKinds<domain::MessageContent>::kind_name(message.content.index())));
        }
        return replies;
    }
};

// Replies of a conversation the answer opens: its creation and its members.
std::vector<std::string> opening(std::string const& where, int members) {
    // For new1 and 2 members this gives three entries: new1 ConversationCreated, then new1
    // ConversationMemberAdded twice.
    std::vector<std::string> replies{where + " ConversationCreated"};
    for (int k = 0; k < members; ++k)
        replies.push_back(where + " ConversationMemberAdded");
    return replies;
}

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts)
        std::ranges::move(part, std::back_inserter(all));
    return all;
}

domain::SupplierProductDefinition product(std::string name) {
    return {2, std::move(name), "NW-TT-09", "Linen tea towel, natural.", 1450, 40, true};
}

std::vector<ReactionCase> reaction_cases() {
    using R = WorldRole;
    using T = WorldReactionsTest;
    // Each name starts with the kind of command the case posts and may add an ending where a
    // command has more than one case, such as Accepting and Returning. command_of relies on this,
    // and the name also becomes the name of the test, so it must be unique.
    return {
        {"SendConversationText",
         R::merchant,
         [](T& t) {
             return Posted{t.hinted("text_conversation"), command::SendConversationText{"Packed."}};
         },
         {"here ConversationTextSent"}},
        {"RespondToStoreTeamInvitation",
         R::provider,
         [](T& t) {
             // The response names the message that carried the invitation, so that id is taken
             // from the pending prompt.
             auto const [conversation, invitation] = t.prompt<interaction::StoreTeamInvitation>();
             return Posted{conversation,
                           command::RespondToStoreTeamInvitation{invitation.invitation_message_id, true}};
         },
         {"here StoreTeamInvitationResponded"}},
        {"InviteProviderToStoreTeam",
         R::merchant,
         [](T& t) {
             return Posted{t.hinted("team_editor"),
                           command::InviteProviderToStoreTeam{t.person("invitable_contact")}};
         },
         {"here StoreTeamInvitationIssued"}},
        {"CreateStore", R::merchant,
         [](T&) {
             return Posted{world::account_conversation,
                           command::CreateStore{{domain::StorePlatform::shopify, "Wren & Willow",
                                                 "https://wren.example", std::nullopt}}};
         },
         joined({opening("new1", 1), {"new1 StoreCreated", "new1 StoreCategoryCatalogPresented"}})},
        {"ConfirmStoreCategories",
         R::merchant,
         [](T& t) {
             auto const [conversation, catalog] = t.prompt<interaction::StoreCategoryConfirmation>();
             return Posted{conversation, command::ConfirmStoreCategories{catalog.catalog_message_id, {2}}};
         },
         {"here StoreCategoriesConfirmed", "here OperationsManagerCandidatesPresented"}},
        {"SelectOperationsManager",
         R::merchant,
         [](T& t) {
             // The selection needs a prompt that appears only once the categories are confirmed,
             // so that command goes first and its answer is synchronised. The prompt is then
             // looked up afresh. The replies to the confirmation are not in the expected list,
             // because answer_to sets its mark after them.
             auto const [build, catalog] = t.prompt<interaction::StoreCategoryConfirmation>();
             t.post_before(build, command::ConfirmStoreCategories{catalog.catalog_message_id, {2}});
             auto const [conversation, candidates] = t.prompt<interaction::OperationsManagerSelection>();
             return Posted{conversation,
                           command::SelectOperationsManager{candidates.candidates_message_id,
                                                            candidates.candidate_user_ids.at(0)}};
         },
         {"here OperationsManagerSelected", "here ConversationMemberAdded"}},
        {"ProposeStoreServiceAgreement",
         R::provider,
         [](T& t) {
             return Posted{
                 t.hinted("agreement_to_propose"),
                 command::ProposeStoreServiceAgreement{{1200, 30000, "Listings and customer questions."}}};
         },
         {"here StoreServiceAgreementProposed"}},
        // The set-up ends and the configuration starts: the build
        // conversation offers nothing any more.
        {"RespondToStoreServiceAgreementAccepting", R::merchant,
         [](T& t) {
             // The same prompt is answered with true here and with false in the next case.
             // Accepting gives three messages in the build conversation, three that open the new
             // one with two members, and two about the configuration, eight in all.
             auto const [conversation, proposal] = t.prompt<interaction::StoreServiceAgreement>();
             return Posted{conversation,
                           command::RespondToStoreServiceAgreement{proposal.proposal_message_id, true}};
         },
         joined({{"here StoreServiceAgreementResponded", "here StoreCreationCompleted",
                  "here ConversationClosed"},
                 opening("new1", 2),
                 {"new1 StoreConfigurationStarted", "new1 StoreGroupCreated"}}),
         [](T& t, Posted const& posted, std::vector<std::int64_t> const& opened) {
             auto const build = t.conversation(posted.conversation_id);
             EXPECT_TRUE(build.is_closed);
             // opened holds the conversations in the order of their first message, so its first
             // entry is new1.
             auto const configuration = t.conversation(opened.at(0));
             ASSERT_EQ(configuration.context.active_interactions.size(), 1u);
             EXPECT_TRUE(std::holds_alternative<interaction::StoreActivation>(
                 configuration.context.active_interactions[0]));
             auto const stores = t.read(&database::load_stores);
             // Looking the store up by the new conversation's id is itself a check: it succeeds
             // only if the store now points at its configuration.
             auto const store =
                 std::ranges::find(stores, opened.at(0), &database::ProjectedStore::conversation_id);
             ASSERT_NE(store, stores.end());
             EXPECT_EQ(store->status, database::StoreSetupStatus::configuring_team);
         }},
        {"RespondToStoreServiceAgreementReturning",
         R::merchant,
         [](T& t) {
             auto const [conversation, proposal] = t.prompt<interaction::StoreServiceAgreement>();
             return Posted{conversation,
                           command::RespondToStoreServiceAgreement{proposal.proposal_message_id, false}};
         },
         {"here StoreServiceAgreementResponded"}},
        // Clara, Ada and Tom are in Harbor Linen's configuration.
        {"ActivateStore", R::provider,
         [](T& t) {
             // One activation and four conversations of three members each: 1 plus 4 times 4 makes
             // 17 messages.
             return Posted{t.hinted("activation"), command::ActivateStore{}};
         },
         joined({{"here StoreActivated"},
                 opening("new1", 3),
                 opening("new2", 3),
                 opening("new3", 3),
                 opening("new4", 3)})},
        {"CreateStoreGroup",
         R::merchant,
         [](T& t) {
             return Posted{t.hinted("team_editor"), command::CreateStoreGroup{"Packing"}};
         },
         {"here StoreGroupCreated"}},
        {"RenameStoreGroup",
         R::merchant,
         [](T& t) {
             return Posted{t.hinted("team_editor"),
                           command::RenameStoreGroup{t.hinted("team_editor", "custom_group_id"), "Studio"}};
         },
         {"here StoreGroupRenamed"}},
        {"DeleteStoreGroup",
         R::merchant,
         [](T& t) {
             return Posted{t.hinted("team_editor"),
                           command::DeleteStoreGroup{t.hinted("team_editor", "custom_group_id")}};
         },
         {"here StoreGroupDeleted"}},
        {"SetStoreGroupMembers",
         R::merchant,
         [](T& t) {
             // Leaves the account as the single member of the main group, with share_bps 10000.
             return Posted{
                 t.hinted("team_editor"),
                 command::SetStoreGroupMembers{t.hinted("team_editor", "main_group_id"), {{t.me(), 10000}}}};
         },
         {"here StoreGroupMembersChanged"}},
        {"UploadOrder",
         R::merchant,
         [](T& t) {
             return Posted{t.about<subject::StoreOrders>(),
                           command::UploadOrder{world::merchant_order(
                               "3199000001", world_noon, "Ana Ortiz", "1 Main St", "Austin", "TX", "78701",
                               {{"JC-MUG-SPK", "Speckled stoneware mug", 2, 2800}}, 895)}};
         },
         {"here OrderUploaded"}},
        {"ApplyForProviderCertification", R::provider,
         [](T&) {
             return Posted{
                 world::account_conversation,
                 command::ApplyForProviderCertification{{domain::provider_qualification::CustomerService{}, 3,
                                                         "Three years of support desks.", std::nullopt}}};
         },
         joined({{"account ProviderCertificationApplicationSubmitted"},
                 opening("new1", 1),
                 {"new1 ProviderCertificationCreated"}})},
        // The application's conversation reaches the reviewer with its history.
        {"ClaimProviderCertificationReview", R::admin,
         [](T& t) {
             // Posted into the account's conversation, because the administrator's local copy does
             // not hold the application's conversation yet. That is also why it appears as new1 in
             // the replies.
             return Posted{world::account_conversation, command::ClaimProviderCertificationReview{
                                                            t.hinted("claimable", "certification_id")}};
         },
         joined({opening("new1", 1),
                 {"new1 ProviderCertificationCreated", "account ProviderCertificationReviewClaimed",
                  "new1 ConversationMemberAdded", "new1 ProviderCertificationReviewStarted"}})},
        {"ReviewProviderCertification",
         R::admin,
         [](T& t) {
             return Posted{
                 t.hinted("review_in_progress"),
                 command::ReviewProviderCertification{domain::review_decision::Reject{"Too little."}}};
         },
         {"here ProviderCertificationRejected"}},
        {"AddProviderContact", R::provider,
         [](T& t) {
             return Posted{world::account_conversation,
                           command::AddProviderContact{t.person("addable_contact")}};
         },
         joined({opening("new1", 2), {"account ProviderContactConversationReady"}})},
        // A contact conversation the two share already is handed out again.
        {"AddProviderContactAgain",
         R::provider,
         [](T& t) {
             // The person on the other side of text_conversation. A conversation with them exists
             // already, so the replies contain no opening.
             return Posted{world::account_conversation,
                           command::AddProviderContact{t.person(at(t.hint("text_conversation"), "with"))}};
         },
         {"account ProviderContactConversationReady"},
         [](T& t, Posted const&, std::vector<std::int64_t> const&) {
             // Copied, because the list it comes from is gone after this statement. The answer is
             // the newest entry of the inbox and must name the conversation that existed before.
             auto const last = t.inbox_after(0).back();
             EXPECT_EQ(std::get<domain::message_content::ProviderContactConversationReady>(last.content)
                           .conversation_id,
                       t.hinted("text_conversation"));
         }},
        {"CreateSupplierProduct",
         R::supplier,
         [](T&) {
             return Posted{world::products_conversation,
                           command::CreateSupplierProduct{product("Tea towel")}};
         },
         {"here SupplierProductCreated"}},
        {"UpdateSupplierProduct",
         R::supplier,
         [](T& t) {
             return Posted{
                 world::products_conversation,
                 command::UpdateSupplierProduct{t.hinted("product_to_edit", "product_id"), product("Towel")}};
         },
         {"here SupplierProductUpdated"}},
        {"CreateProductCategory",
         R::admin,
         [](T&) {
             return Posted{world::account_conversation,
                           command::CreateProductCategory{{"Stationery", "Paper goods and pens."}}};
         },
         {"account ProductCategoriesChanged"}},
        {"UpdateProductCategory",
         R::admin,
         [](T& t) {
             return Posted{world::account_conversation,
                           command::UpdateProductCategory{t.hinted("category_to_edit", "category_id"),
                                                          {"Candles", "Candles and home scents."},
                                                          false}};
         },
         {"account ProductCategoriesChanged"}},
        {"AdvanceSubOrder",
         R::supplier,
         [](T& t) {
             return Posted{t.hinted("start_or_refuse"),
                           command::AdvanceSubOrder{domain::supplier_sub_order_action::StartPreparing{}}};
         },
         {"here SubOrderStatusChanged"}},
    };
}

// The kind of command a case posts: the longest kind name its name starts with.
std::string_view command_of(std::string_view case_name) {
    using Kinds = json::TaggedKinds<domain::ClientMessageContent>;
    // The longest match is needed because one kind can begin with another: the case
    // CreateStoreGroup also starts with CreateStore. AddProviderContactAgain gives
    // AddProviderContact. With no match the result is empty, which then fails the comparison with
    // the posted command.
    std::string_view longest;
    for (std::size_t k = 0; k < Kinds::count; ++k)
        if (auto const name = Kinds::kind_name(k);
            case_name.starts_with(name) && name.size() > longest.size())
            longest = name;
    return longest;
}

// Each command is answered with the messages the service sends for it, in
// their order, and the local copy takes them without a refusal.
TEST_P(WorldReactionsTest, AnswersTheCommandAsTheServiceDoes) {
    auto const& c = GetParam();
    // May itself post and synchronise preparatory commands, so it has to run before answer_to sets
    // its mark.
    auto const posted = c.command(*this);
    // Ties the name of a case to the command it really posts. CoverEveryCommand judges coverage by
    // the names alone and depends on this.
    EXPECT_EQ(json::TaggedKinds<domain::ClientMessageContent>::kind_name(posted.content.index()),
              command_of(c.name));
    std::vector<std::int64_t> opened;
    // Stands before the pass, because answer_to recognises new conversations by their absence from
    // the local copy.
    EXPECT_EQ(answer_to(posted, opened), c.replies);
    auto const synced = sync();
    ASSERT_TRUE(synced) << synced.error().message << ": " << synced.error().cause;
    if (c.check) c.check(*this, posted, opened);
}

TEST(WorldReactionCasesTest, CoverEveryCommand) {
    using Kinds = json::TaggedKinds<domain::ClientMessageContent>;
    // The set keeps views that command_of takes from the kind names and not from the cases, which
    // are destroyed when the loop ends.
    std::set<std::string_view> covered;
    for (auto const& c : reaction_cases())
        covered.insert(command_of(c.name));
    for (std::size_t k = 0; k < Kinds::count; ++k)
        EXPECT_TRUE(covered.contains(Kinds::kind_name(k))) << Kinds::kind_name(k);
    // A new kind of command fails here until the count is raised, and in the loop above until it
    // has a case. Several cases of one kind count once: the 25 cases cover 23 kinds.
    EXPECT_EQ(Kinds::count, 23u);
}

INSTANTIATE_TEST_SUITE_P(Commands, WorldReactionsTest, ::testing::ValuesIn(reaction_cases()),
                         [](::testing::TestParamInfo<ReactionCase> const& info) { return info.param.name; });

// ---- the control routes ---------------------------------------------------------------

class ControlRoutesTest : public WorldTest {};

TEST_P(ControlRoutesTest, AppendsAMessageSignalsTheInboxAndListsTheCommands) {
    auto socket = runner.run(websocket::connect(runner.io(), service->inbox_events_url(), "test-token"));
    ASSERT_TRUE(socket) << socket.error().message;
    // The message must not be appended before the service has registered the socket, or its signal
    // could reach no one and the wait for a frame below would be in vain.
    ASSERT_TRUE(service->wait_for_inbox_sockets(1, 10s));
    ASSERT_TRUE(sync());

    auto const& realtime = hint("realtime");
    auto const conversation = integer(at(realtime, "conversation_id"));
    auto const author = at(at(realtime, "author"), "user_id").as_string();
    // The control routes lie under the service's origin, whereas the program's own requests go
    // under base_url.
    auto const appended =
        call(http::Method::post, service->origin() + "/control/messages",
             R"({"conversation_id":)" + std::to_string(conversation) + R"(,"author_user_id":")" + author +
                 R"(","content":{"type":"conversation_text_sent","data":{"text":"Just arrived!"}}})");
    ASSERT_EQ(appended.status, 200u) << appended.body;
    // The frame's content is not looked at. It serves as the signal that something is new, and the
    // pass that follows fetches the message itself.
    auto const frame = runner.run(socket->next_frame());
    ASSERT_TRUE(frame) << frame.error().message;
    ASSERT_TRUE(sync());
    auto const messages = read([conversation](sqlite::Connection& connection) {
        return database::load_conversation_messages(connection, conversation);
    });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(std::get<domain::message_content::ConversationTextSent>(messages.back().content).text,
              "Just arrived!");
    EXPECT_EQ(messages.back().author_user_id->to_string(), author);

    // In turn: no content, a type that is no message kind, an author that is no UUID, and text
    // that is not JSON.
    for (auto const* bad :
         {R"({"conversation_id":3})", R"({"conversation_id":3,"content":{"type":"nonsense"}})",
          R"({"conversation_id":3,"author_user_id":"x","content":{"type":"store_activated"}})", "not json"}) {
        auto const refused =
            call(http::Method::post, service->origin() + "/control/messages", std::string(bad));
        EXPECT_EQ(refused.status, 400u) << bad;
    }

    // The quotation marks check that the body, itself JSON, comes back unchanged after being
    // listed as a JSON string.
    send(conversation, command::SendConversationText{"A \"quoted\" reply"});
    auto const commands =
        json::parse_value(call(http::Method::get, service->origin() + "/control/commands").body);
    ASSERT_TRUE(commands);
    // Only the command sent as a workspace sends it is listed. The message appended through the
    // control route is not among the commands, nor are the refused bodies.
    ASSERT_EQ(commands->as_array().size(), 1u);
    EXPECT_EQ(integer(at(commands->as_array()[0], "conversation_id")), conversation);
    EXPECT_EQ(at(commands->as_array()[0], "body").as_string(), service->posts()[0].body);

    auto const world = json::parse_value(call(http::Method::get, service->origin() + "/control/world").body);
    ASSERT_TRUE(world);
    EXPECT_EQ(*world, summary);
}

TEST_P(ControlRoutesTest, HoldsTheNextReplyToAPathUntilReleased) {
    auto const holds = service->origin() + "/control/holds";
    EXPECT_EQ(call(http::Method::post, holds, std::string(R"({"path":3})")).status, 400u);
    // No hold exists yet, since the request above was refused for a path that is not a string, so
    // even number 1 is unknown.
    EXPECT_EQ(call(http::Method::get, holds + "/1").status, 404u);
    // The path is given in full, with its prefix, and the first hold gets the number 1.
    auto const held = call(http::Method::post, holds, std::string(R"({"path":"/api/v3/message-sync"})"));
    ASSERT_EQ(held.status, 200u) << held.body;
    EXPECT_EQ(held.body, R"({"hold":1})");
    EXPECT_EQ(call(http::Method::get, holds + "/1").body, R"({"arrivals":0})");
    // The release has to come before the pass: sync blocks this thread until the pass is over, so
    // the test could not release a reply that the pass was waiting for.
    EXPECT_EQ(call(http::Method::post, holds + "/1/release").status, 204u);
    // Released before it came, the reply goes at once.
    ASSERT_TRUE(sync());
    // The request is counted as an arrival even though its reply was not kept waiting.
    EXPECT_EQ(call(http::Method::get, holds + "/1").body, R"({"arrivals":1})");
    EXPECT_EQ(call(http::Method::post, holds + "/2/release").status, 404u);
}

INSTANTIATE_TEST_SUITE_P(Roles, ControlRoutesTest, ::testing::Values(WorldRole::merchant, WorldRole::admin),
                         role_name);

} // namespace
