// The seeded worlds go through the program's own synchronisation pass into a
// fresh local database without a refusal, the program's queries find there
// what each world's summary says, and the service answers the workspaces'
// commands with messages that project too.

#include "support/ControlRoutes.h"
#include "support/TestService.h"
#include "support/World.h"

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
#include "stores/StoreLoaders.h"
#include "support/AsyncRunner.h"
#include "uuid/TimeOrdered.h"
#include "websocket/Connection.h"
#include "workspace/Notifications.h"

#include "json/Value.h"
#include <boost/asio/thread_pool.hpp>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace storvane;
using namespace storvane::test_support;
using namespace std::chrono_literals;

namespace {

namespace command = domain::client_message_content;

// Every day of the year is some world's day; this one is a Monday.
time::Timestamp const world_day{time::days_from_civil(2025, 6, 2) * 86'400, 0};
time::Timestamp const world_noon{world_day.seconds + 43'200, 0};

json::Value const& at(json::Value const& value, std::string_view key) {
    for (auto const& [name, member] : value.as_object())
        if (name == key) return member;
    static json::Value const none;
    ADD_FAILURE() << "no member " << key;
    return none;
}

std::int64_t integer(json::Value const& value) {
    return value.kind() == json::Value::Kind::signed_integer ? value.as_signed()
                                                             : static_cast<std::int64_t>(value.as_unsigned());
}

template <class T, class E> T ok(std::expected<T, E> result) {
    if (!result) {
        if constexpr (std::is_same_v<E, std::string>)
            throw std::runtime_error("unexpected error: " + result.error());
        else
            throw std::runtime_error("unexpected error: " + std::string(result.error().message));
    }
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

class WorldTest : public ::testing::TestWithParam<WorldRole> {
  protected:
    void SetUp() override {
        auto started = TestService::start();
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        install_control_routes(*service);
        auto world = make_world();
        auto summary_value = json::parse_value(world.summary);
        ASSERT_TRUE(summary_value) << world.summary;
        summary = std::move(*summary_value);
        auto served = serve_world(*service, std::move(world));
        ASSERT_TRUE(served) << served.error();
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(database::prepare_local_schema(connection));
    }

    void TearDown() override { std::filesystem::remove_all(directory); }

    virtual World make_world() { return build_world(GetParam(), world_day); }

    database::SyncStatus sync() {
        auto client = ok(http::Client::create(runner.io(), http::Timeouts::whole_request(30s)));
        auto pass = database::synchronize_user_data(database, events,
                                                    {std::move(client), service->base_url(), "test-token", 500});
        return runner.run(std::move(pass));
    }

    template <class F> auto read(F work) { return ok(runner.run(database.run(std::move(work)))); }

    http::Response call(http::Method method, std::string const& url, std::optional<std::string> body = std::nullopt) {
        auto client = ok(http::Client::create(runner.io(), http::Timeouts::whole_request(30s)));
        auto response = runner.run(client.send(http::Request{method, url, std::string("test-token"), std::move(body)}));
        EXPECT_TRUE(response) << url << ": " << response.error().message;
        return response ? *response : http::Response{};
    }

    // Posts a command as the workspaces do.
    void send(std::int64_t conversation_id, domain::ClientMessageContent content) {
        std::string body;
        domain::write_outgoing_message(body, domain::OutgoingMessage{uuid::new_time_ordered(), std::move(content)});
        auto const reply = call(http::Method::post,
                                service->base_url() + "/conversations/" + std::to_string(conversation_id) + "/messages",
                                std::move(body));
        EXPECT_EQ(reply.status, 204u);
    }

    json::Value const& hint(std::string_view key) const { return at(at(summary, "hints"), key); }

    // Each conversation of the summary reads through the index what
    // reading every stored message and keeping its shown ones gives.
    void expect_indexed_reads_as_the_full_read() {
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
    boost::asio::thread_pool workers{2};
    std::filesystem::path directory = [] {
        auto path = std::filesystem::temp_directory_path() /
                    ("storvane-world-" + std::to_string(::getpid()) + "-" + uuid::new_time_ordered().to_string());
        std::filesystem::create_directories(path);
        return path;
    }();
    std::filesystem::path database_file = directory / "stov-local.db";
    database::Database database = ok(database::Database::open(database_file, workers.get_executor()));
    database::ProjectionEvents events;
};

std::string role_name(::testing::TestParamInfo<WorldRole> const& info) {
    return std::string(world_role_name(info.param));
}

TEST_P(WorldTest, ProjectsWithoutRefusalAsItsSummarySays) {
    auto const synced = sync();
    ASSERT_TRUE(synced) << synced.error().message << ": " << synced.error().cause;

    auto const user = read(&database::load_current_user);
    ASSERT_TRUE(user);
    EXPECT_EQ(user->profile.email, at(at(summary, "account"), "email").as_string());
    EXPECT_EQ(read(&database::load_current_user_id)->to_string(), at(at(summary, "account"), "user_id").as_string());

    // Every conversation, with the counts its list row shows.
    auto const conversations = read(&database::load_conversation_summaries);
    auto const& expected_conversations = at(summary, "conversations").as_array();
    ASSERT_EQ(conversations.size(), expected_conversations.size());
    for (auto const& expected : expected_conversations) {
        auto const id = integer(at(expected, "conversation_id"));
        auto const found = std::ranges::find(conversations, id, &database::ConversationSummary::conversation_id);
        ASSERT_NE(found, conversations.end()) << id;
        EXPECT_EQ(static_cast<std::int64_t>(found->unread_count), integer(at(expected, "unread"))) << id;
        auto const messages = read([id](sqlite::Connection& connection) {
            return database::load_conversation_messages(connection, id);
        });
        EXPECT_EQ(static_cast<std::int64_t>(messages.size()), integer(at(expected, "displayed_messages"))) << id;
    }

    auto const& badges = at(summary, "badges");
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
        auto const groups = read([store_id = integer(at(expected, "store_id"))](sqlite::Connection& connection) {
            return stores::load_store_groups(connection, store_id);
        });
        auto const group = std::ranges::find(groups, integer(at(expected, "group_id")), &domain::StoreGroup::id);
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
    EXPECT_EQ(static_cast<std::int64_t>(notifications.size()), integer(at(at(summary, "notifications"), "total")));

    // The billing page's figures.
    auto const& bills_summary = at(summary, "bills");
    auto const balances = read(&database::load_billing_balances);
    EXPECT_EQ(balances.balance.amount_minor, integer(at(bills_summary, "balance_minor")));
    EXPECT_EQ(balances.frozen_amount.amount_minor, integer(at(bills_summary, "frozen_minor")));
    EXPECT_EQ(balances.credit_limit.amount_minor, integer(at(bills_summary, "credit_limit_minor")));
    auto const bills = read(&database::load_bills);
    EXPECT_EQ(static_cast<std::int64_t>(bills.size()), integer(at(bills_summary, "total")));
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
        std::set<domain::SubOrderStatus> statuses;
        for (auto const& sub_order : sub_orders)
            statuses.insert(sub_order.status);
        EXPECT_EQ(statuses.size(), 7u) << "a sub-order in every status";
    }

    // The administrator's lists read as the workspace reads them.
    auto const inquiries =
        domain::parse_contact_inquiry_list(call(http::Method::get, service->base_url() + "/admin/contact-inquiries").body);
    ASSERT_TRUE(inquiries);
    auto const certifications = domain::parse_provider_certification_list(
        call(http::Method::get, service->base_url() + "/admin/provider-certifications").body);
    ASSERT_TRUE(certifications);
    if (GetParam() == WorldRole::admin) {
        EXPECT_EQ(inquiries->size(), at(summary, "contact_inquiries").as_array().size());
        EXPECT_EQ(certifications->size(), at(at(summary, "certifications"), "items").as_array().size());
    }
}

TEST_P(WorldTest, SignsInWithTheSummarysCredentials) {
    auto const& account = at(summary, "account");
    std::string body;
    domain::write_login_request(body, {at(account, "email").as_string(), at(account, "password").as_string()});
    auto const reply = call(http::Method::post, service->base_url() + "/auth/login", body);
    ASSERT_EQ(reply.status, 200u) << reply.body;
    EXPECT_EQ(json::wire_name(ok(domain::parse_auth_response(reply.body)).role), world_role_name(GetParam()));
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
    static constexpr std::size_t size = 3'000;
    World make_world() override {
        auto world = ok(build_world(GetParam(), world_day, size));
        served_messages = world.messages.size();
        return world;
    }
    std::size_t served_messages = 0;
};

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
    EXPECT_EQ(largest, 100);
    expect_indexed_reads_as_the_full_read();
}

TEST(BusyWorld, OnlyTheMerchantsWorldTakesASize) {
    EXPECT_TRUE(build_world(WorldRole::merchant, world_day, 1));
    for (auto const role : {WorldRole::provider, WorldRole::supplier, WorldRole::admin})
        EXPECT_FALSE(build_world(role, world_day, 1'000)) << world_role_name(role);
}

INSTANTIATE_TEST_SUITE_P(Roles, BusyWorldTest, ::testing::Values(WorldRole::merchant), role_name);

// ---- the service's answers to commands ----------------------------------------------

class WorldCommandsTest : public WorldTest {};

TEST_P(WorldCommandsTest, AnswersTheRolesMainCommands) {
    ASSERT_TRUE(sync());
    switch (GetParam()) {
    case WorldRole::merchant: {
        auto const conversation = integer(at(hint("text_conversation"), "conversation_id"));
        send(conversation, command::SendConversationText{"Packed and ready for pickup."});
        send(11, command::CreateStore{{domain::StorePlatform::shopify, "Wren & Willow", "https://wren.example", std::nullopt}});
        auto const group = integer(at(hint("team_editor"), "custom_group_id"));
        send(integer(at(hint("team_editor"), "conversation_id")), command::RenameStoreGroup{group, "Studio"});
        ASSERT_TRUE(sync());
        auto const messages = read([conversation](sqlite::Connection& connection) {
            return database::load_conversation_messages(connection, conversation);
        });
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(std::get<domain::message_content::ConversationTextSent>(messages.back().content).text,
                  "Packed and ready for pickup.");
        auto const stores = read(&database::load_stores);
        EXPECT_EQ(stores.size(), 5u);
        EXPECT_EQ(stores.back().definition.name, "Wren & Willow");
        break;
    }
    case WorldRole::provider: {
        auto const lena = ok(uuid::Uuid::parse(at(hint("addable_contact"), "user_id").as_string()));
        auto const before = read(&database::load_all_conversation_members).size();
        send(11, command::AddProviderContact{lena});
        ASSERT_TRUE(sync());
        EXPECT_EQ(read(&database::load_all_conversation_members).size(), before + 1);
        break;
    }
    case WorldRole::supplier: {
        auto const conversation = integer(at(hint("confirm_shipment"), "conversation_id"));
        send(conversation, command::AdvanceSubOrder{domain::supplier_sub_order_action::MarkShipped{"UPS", "1Z42"}});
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
        auto const list = [&] {
            return ok(domain::parse_provider_certification_list(
                call(http::Method::get, service->base_url() + "/admin/provider-certifications").body));
        };
        auto const items = list();
        auto const found = std::ranges::find(items, certification,
                                             &domain::ProviderCertificationListItem::certification_id);
        ASSERT_NE(found, items.end());
        auto const item = *found;
        EXPECT_EQ(item.status, domain::CertificationStatus::reviewing);
        EXPECT_TRUE(item.assigned_to_current_admin);
        send(item.conversation_id, command::ReviewProviderCertification{domain::review_decision::Approve{}});
        auto const category = integer(at(hint("category_to_edit"), "category_id"));
        send(11, command::UpdateProductCategory{category, {"Candles", "Candles and home scents."}, true});
        ASSERT_TRUE(sync());
        auto const decided = list();
        EXPECT_EQ(std::ranges::find(decided, certification, &domain::ProviderCertificationListItem::certification_id)
                      ->status,
                  domain::CertificationStatus::approved);
        EXPECT_EQ(read([conversation = item.conversation_id](sqlite::Connection& connection) {
                      return database::load_conversation_messages(connection, conversation);
                  }).size(),
                  3u) << "the application, the review's start and the approval";
        auto const categories = read(&database::load_product_categories);
        EXPECT_EQ(std::ranges::find(categories, category, &domain::ProductCategory::id)->definition.name, "Candles");
        break;
    }
    }
    EXPECT_FALSE(service->posts().empty());
}

INSTANTIATE_TEST_SUITE_P(Roles, WorldCommandsTest,
                         ::testing::Values(WorldRole::merchant, WorldRole::provider, WorldRole::supplier,
                                           WorldRole::admin),
                         role_name);

// ---- the control routes ---------------------------------------------------------------

class ControlRoutesTest : public WorldTest {};

TEST_P(ControlRoutesTest, AppendsAMessageSignalsTheInboxAndListsTheCommands) {
    auto socket = runner.run(websocket::connect(runner.io(), service->inbox_events_url(), "test-token"));
    ASSERT_TRUE(socket) << socket.error().message;
    ASSERT_TRUE(service->wait_for_inbox_sockets(1, 10s));
    ASSERT_TRUE(sync());

    auto const& realtime = hint("realtime");
    auto const conversation = integer(at(realtime, "conversation_id"));
    auto const author = at(at(realtime, "author"), "user_id").as_string();
    auto const appended =
        call(http::Method::post, service->origin() + "/control/messages",
             R"({"conversation_id":)" + std::to_string(conversation) + R"(,"author_user_id":")" + author +
                 R"(","content":{"type":"conversation_text_sent","data":{"text":"Just arrived!"}}})");
    ASSERT_EQ(appended.status, 200u) << appended.body;
    auto const frame = runner.run(socket->next_frame());
    ASSERT_TRUE(frame) << frame.error().message;
    ASSERT_TRUE(sync());
    auto const messages = read([conversation](sqlite::Connection& connection) {
        return database::load_conversation_messages(connection, conversation);
    });
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(std::get<domain::message_content::ConversationTextSent>(messages.back().content).text, "Just arrived!");
    EXPECT_EQ(messages.back().author_user_id->to_string(), author);

    for (auto const* bad : {R"({"conversation_id":3})", R"({"conversation_id":3,"content":{"type":"nonsense"}})",
                            R"({"conversation_id":3,"author_user_id":"x","content":{"type":"store_activated"}})",
                            "not json"}) {
        auto const refused = call(http::Method::post, service->origin() + "/control/messages", std::string(bad));
        EXPECT_EQ(refused.status, 400u) << bad;
    }

    send(conversation, command::SendConversationText{"A \"quoted\" reply"});
    auto const commands = json::parse_value(call(http::Method::get, service->origin() + "/control/commands").body);
    ASSERT_TRUE(commands);
    ASSERT_EQ(commands->as_array().size(), 1u);
    EXPECT_EQ(integer(at(commands->as_array()[0], "conversation_id")), conversation);
    EXPECT_EQ(at(commands->as_array()[0], "body").as_string(), service->posts()[0].body);

    auto const world = json::parse_value(call(http::Method::get, service->origin() + "/control/world").body);
    ASSERT_TRUE(world);
    EXPECT_EQ(*world, summary);
}

INSTANTIATE_TEST_SUITE_P(Roles, ControlRoutesTest, ::testing::Values(WorldRole::merchant, WorldRole::admin),
                         role_name);

} // namespace
