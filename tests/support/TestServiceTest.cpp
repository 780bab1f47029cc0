// The stand-in service's own behaviour that other tests build on: paging,
// category revisions, command posts that feed the inbox, sign-in and faults.

#include "support/TestService.h"

#include <future>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "http/Client.h"
#include "json/Value.h"
#include "support/AsyncRunner.h"
#include "support/ReplyGate.h"
#include "websocket/Connection.h"

using namespace storvane;
using namespace storvane::test_support;
using namespace std::chrono_literals;

namespace {

// Each message differs only in its inbox_id. The id, conversation and content are fixed, so the
// tests tell messages apart by inbox id alone.
std::string message(std::int64_t inbox_id) {
    return R"({"inbox_id":)" + std::to_string(inbox_id) +
           R"(,"id":"x","conversation_id":3,"content":{"type":"t"}})";
}

// Calling this twice with one id and a higher revision stands for an edit of that category, which
// is how the revision test uses it.
std::string category(std::int64_t id, std::int64_t revision) {
    return R"({"id":)" + std::to_string(id) +
           R"(,"definition":{"name":"n","description":"d"},"active":true,"revision":)" +
           std::to_string(revision) + "}";
}

// A body that does not parse marks the test as failed and yields an empty object, so the caller's
// lookups go on to report missing members instead of reading a value that is not there.
json::Value::Object object_of(std::string const& body) {
    auto value = json::parse_value(body);
    EXPECT_TRUE(value && value->kind() == json::Value::Kind::object) << body;
    return value ? value->as_object() : json::Value::Object{};
}

// Returns a reference into `object`, so the object has to outlive its use. A temporary such as
// `object_of(...)` is fine within one full expression. If a key occurs twice, the first one wins.
json::Value const& member(json::Value::Object const& object, std::string_view key) {
    for (auto const& [name, value] : object) {
        if (name == key) return value;
    }
    // Static, because the function returns a reference to it that must stay valid after the call.
    static json::Value const none;
    ADD_FAILURE() << "no member " << key;
    return none;
}

// The integer `key` of each element of the array member `items`.
std::vector<std::int64_t> item_ids(json::Value::Object const& object, std::string_view key) {
    std::vector<std::int64_t> ids;
    // The ids are read as unsigned JSON numbers and cast, so that they compare directly with the
    // signed ids the cases list.
    for (auto const& item : member(object, "items").as_array())
        ids.push_back(static_cast<std::int64_t>(member(item.as_object(), key).as_unsigned()));
    return ids;
}

// Every test gets a service, client and I/O runner of its own, so recorded posts, faults and
// accounts do not leak from one test into the next.
class Service : public ::testing::Test {
  protected:
    // The ASSERTs matter here: a fatal failure in SetUp makes GoogleTest skip the test body, which
    // would otherwise use a null service or an empty client.
    void SetUp() override {
        auto started = TestService::start();
        ASSERT_TRUE(started) << started.error();
        service = std::move(*started);
        auto made = http::Client::create(runner.io(), http::Timeouts::whole_request(10s));
        ASSERT_TRUE(made);
        client.emplace(std::move(*made));
    }

    // Sends one request and blocks until it is answered. `path` is relative to the service's base
    // URL, and passing `std::nullopt` as `bearer` sends no token, as sign-in and registration do.
    http::Response call(http::Method method, std::string const& path,
                        std::optional<std::string> body = std::nullopt,
                        std::optional<std::string> bearer = "test-token") {
        auto response = runner.run(client->send(
            http::Request{method, service->base_url() + path, std::move(bearer), std::move(body)}));
        // The streamed text is evaluated only when the expectation fails, so `error()` is not
        // reached on a good response.
        EXPECT_TRUE(response) << path << ": " << response.error().message;
        return response ? *response : http::Response{};
    }

    // A request sent on the I/O threads, for the test to look at while it
    // is in flight.
    std::future<http::Result<http::Response>> send_in_background(std::string const& path) {
        auto sending =
            client->send(http::Request{http::Method::get, service->base_url() + path, "test-token"});
        // The coroutine runs on the runner's I/O context and its result arrives through the
        // future, which leaves the test thread free to make further calls meanwhile.
        return boost::asio::co_spawn(runner.io(), std::move(sending), boost::asio::use_future);
    }

    // Declared first and so destroyed last: the client is built on this runner's I/O context and
    // must be gone before it.
    AsyncRunner runner;
    std::unique_ptr<TestService> service;
    std::optional<http::Client> client;
};

} // namespace

TEST_F(Service, PagesTheInboxByInboxId) {
    // Added out of order on purpose, so the expected pages also show that the service sorts by
    // inbox id.
    ASSERT_TRUE(service->add_messages({message(30), message(10), message(50), message(20), message(40)}));
    struct Case {
        std::string query;
        std::vector<std::int64_t> items;
        std::int64_t next;
        bool has_more;
    };
    // The cursor is exclusive: after 20 with a limit of 2 comes {30, 40}, and has_more is true
    // because 50 is left. An empty page gives back the cursor it was asked with, here 50, so a
    // client can poll with it again.
    Case const cases[] = {
        {"after_inbox_id=0&limit=2", {10, 20}, 20, true},   {"after_inbox_id=20&limit=2", {30, 40}, 40, true},
        {"after_inbox_id=40&limit=2", {50}, 50, false},     {"after_inbox_id=50&limit=2", {}, 50, false},
        {"after_inbox_id=15", {20, 30, 40, 50}, 50, false},
    };
    for (auto const& c : cases) {
        auto const page = object_of(call(http::Method::get, "/message-sync?" + c.query).body);
        EXPECT_EQ(item_ids(page, "inbox_id"), c.items) << c.query;
        EXPECT_EQ(member(page, "next_inbox_id").as_unsigned(), static_cast<std::uint64_t>(c.next)) << c.query;
        EXPECT_EQ(member(page, "has_more").as_bool(), c.has_more) << c.query;
        EXPECT_EQ(member(page, "server_time").kind(), json::Value::Kind::string);
    }
    EXPECT_EQ(call(http::Method::get, "/message-sync?after_inbox_id=x").status, 400u);
    EXPECT_FALSE(service->add_message(R"({"id":"no inbox id"})"));
}

// Categories come in order of revision, each in its newest version only. Category 1 moves from
// revision 3 to 7, so a reader starting at 0 gets 2 (revision 5) and then 1 (revision 7).
TEST_F(Service, ListsCategoriesChangedAfterARevision) {
    ASSERT_TRUE(service->add_category(category(1, 3)));
    ASSERT_TRUE(service->add_category(category(2, 5)));
    ASSERT_TRUE(service->add_category(category(1, 7))); // a new version of category 1
    struct Case {
        int after;
        std::vector<std::int64_t> ids;
        std::uint64_t next;
    };
    // The last case asks beyond the newest revision: nothing is listed and next_revision stays at
    // 9 instead of falling back to 7.
    for (auto const& c : {Case{0, {2, 1}, 7}, Case{5, {1}, 7}, Case{9, {}, 9}}) {
        auto const reply = object_of(
            call(http::Method::get, "/product-categories?after_revision=" + std::to_string(c.after)).body);
        EXPECT_EQ(item_ids(reply, "id"), c.ids) << c.after;
        EXPECT_EQ(member(reply, "next_revision").as_unsigned(), c.next) << c.after;
    }
}

TEST_F(Service, CommandPostsAreRecordedAndMayFeedTheInbox) {
    auto socket = runner.run(websocket::connect(runner.io(), service->inbox_events_url(), "test-token"));
    ASSERT_TRUE(socket) << socket.error().message;
    // The post below must not come before the service knows the socket, or its signal would have
    // nobody to reach.
    ASSERT_TRUE(service->wait_for_inbox_sockets(1, 5s));
    // The responder turns a post into inbox messages. Conversation 7 gives inbox id 107, which the
    // sync further down finds.
    service->set_post_responder([](std::int64_t conversation, std::string const&) {
        return std::vector<std::string>{message(100 + conversation)};
    });

    EXPECT_EQ(call(http::Method::post, "/conversations/7/messages", R"({"id":"a"})").status, 204u);
    // The frame only shows that a signal came; the message itself is then fetched through
    // message-sync.
    auto frame = runner.run(socket->next_frame());
    ASSERT_TRUE(frame) << frame.error().message;
    EXPECT_EQ(*frame, websocket::FrameKind::text);
    auto const page = object_of(call(http::Method::get, "/message-sync?after_inbox_id=0").body);
    EXPECT_EQ(item_ids(page, "inbox_id"), std::vector<std::int64_t>{107});
    // ASSERT rather than EXPECT, as the next lines index the first post.
    ASSERT_EQ(service->posts().size(), 1u);
    EXPECT_EQ(service->posts()[0].conversation_id, 7);
    EXPECT_EQ(service->posts()[0].body, R"({"id":"a"})");
}

// Registering already signs the account in by returning the token. The second attempt with the
// same e-mail gets 409 and changes nothing: the later login still takes the first password and
// reports the first role, supplier.
TEST_F(Service, SignsInRegisteredAccounts) {
    auto const registered =
        call(http::Method::post, "/auth/register",
             R"({"email":"a@b.c","password":"pw","role":"supplier","name":"A"})", std::nullopt);
    EXPECT_EQ(registered.status, 200u);
    EXPECT_EQ(member(object_of(registered.body), "token").as_string(), "test-token");
    EXPECT_EQ(call(http::Method::post, "/auth/register",
                   R"({"email":"a@b.c","password":"x","role":"admin","name":"B"})", std::nullopt)
                  .status,
              409u);
    EXPECT_EQ(call(http::Method::post, "/auth/login", R"({"email":"a@b.c","password":"wrong"})", std::nullopt)
                  .status,
              401u);
    auto const signed_in =
        call(http::Method::post, "/auth/login", R"({"email":"a@b.c","password":"pw"})", std::nullopt);
    EXPECT_EQ(signed_in.status, 200u);
    EXPECT_EQ(member(object_of(signed_in.body), "role").as_string(), "supplier");
    EXPECT_EQ(call(http::Method::get, "/auth/session").status, 204u);
    EXPECT_EQ(call(http::Method::get, "/auth/session", std::nullopt, "expired").status, 401u);
}

TEST_F(Service, FaultsApplyAsOftenAsAsked) {
    // Faults are keyed by the full path with its /api/v3 prefix, whereas `call` takes the path
    // after it. `once()` uses the fault up on the first request, so the second gets the ordinary
    // empty list.
    service->set_fault("/api/v3/admin/contact-inquiries",
                       Fault::error_response(503, "down", "Try later.").once());
    auto const first = call(http::Method::get, "/admin/contact-inquiries");
    EXPECT_EQ(first.status, 503u);
    EXPECT_EQ(first.body, R"({"code":"down","message":"Try later."})");
    auto const second = call(http::Method::get, "/admin/contact-inquiries");
    EXPECT_EQ(second.status, 200u);
    EXPECT_EQ(second.body, "[]");
}

TEST_F(Service, AHeldReplyWaitsForItsGateWhileOtherRequestsAreServed) {
    auto const gate = std::make_shared<ReplyGate>();
    service->set_fault("/api/v3/admin/contact-inquiries", Fault::held(gate).once());
    service->set_contact_inquiries(R"([{"id":1}])");
    auto held = send_in_background("/admin/contact-inquiries");
    // Waiting for the arrival fixes the order: the request has been handled before the list
    // changes, so the held reply must carry the old list.
    ASSERT_TRUE(gate->wait_for_arrivals(1));
    // Handled on arrival: what changes later is not in the reply.
    service->set_contact_inquiries("[]");
    EXPECT_EQ(call(http::Method::get, "/auth/session").status, 204u);
    // A wait of zero seconds only polls. The timeout shows that the reply is still held although
    // the session request was answered.
    EXPECT_EQ(held.wait_for(0s), std::future_status::timeout);

    gate->open();
    auto const reply = held.get();
    ASSERT_TRUE(reply) << reply.error().message;
    EXPECT_EQ(reply->status, 200u);
    EXPECT_EQ(reply->body, R"([{"id":1}])");
    // Once open, a gate holds nothing.
    service->set_fault("/api/v3/admin/contact-inquiries", Fault::held(gate).once());
    EXPECT_EQ(call(http::Method::get, "/admin/contact-inquiries").body, "[]");
    // Arrivals also count the request that passed straight through the open gate.
    EXPECT_EQ(gate->arrivals(), 2u);
}

// Destroying the service must end a held request with an error instead of leaving its client
// waiting. The test shares ownership of the gate, so opening it after the service is gone is still
// valid.
TEST_F(Service, AServiceStopsWithAReplyStillHeld) {
    auto const gate = std::make_shared<ReplyGate>();
    service->set_fault("/api/v3/admin/contact-inquiries", Fault::held(gate));
    auto held = send_in_background("/admin/contact-inquiries");
    ASSERT_TRUE(gate->wait_for_arrivals(1));
    service.reset();
    EXPECT_FALSE(held.get());
    gate->open(); // nothing is left to wake
}
