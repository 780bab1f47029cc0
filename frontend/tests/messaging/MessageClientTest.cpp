/*
 * Runs the message client against a loopback service to pin down what sends and synchronisation
 * passes report and how they share one client. Sends mostly go through a helper that runs the
 * coroutine to its end, while passes are spawned inside a coroutine so that a test can act while
 * one is under way. A reply gate holds a page at the service: the test waits for the arrival,
 * checks what is possible in that state, then opens the gate. Faults have to be set before the
 * request they are meant for, and the service's request log shows which passes really asked for a
 * page.
 */
#include "messaging/MessageClient.h"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "domain/Payloads.h"
#include "messaging/SendClientMessage.h"
#include "support/InboxJson.h"
#include "support/ReplyGate.h"
#include "support/SqlRows.h"
#include "support/SyncFixture.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;
namespace net = boost::asio;
using namespace std::chrono_literals;

namespace {

// Resumes once `condition()` holds, looking again every few milliseconds;
// false when it did not within ten seconds.
template <class Condition> net::awaitable<bool> until(Condition condition) {
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    net::steady_timer poll(co_await net::this_coro::executor);
    // The condition is looked at before the deadline, so one that already holds returns without
    // suspending. The timer suspends this coroutine instead of blocking the thread, which lets the
    // spawned passes make progress between two looks.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) co_return false;
        poll.expires_after(5ms);
        co_await poll.async_wait(net::use_awaitable);
    }
    co_return true;
}

domain::OutgoingMessage text_command(std::string text) {
    domain::OutgoingMessage message;
    // The id is fixed so that two calls with the same text give equal messages. The first test
    // relies on it when it writes the expected body from a second call.
    message.id = uuid::Uuid::parse("0190a4c1-1111-7000-8000-000000000042").value();
    message.content = domain::client_message_content::SendConversationText{std::move(text)};
    return message;
}

class MessageClientTest : public SyncFixture {
  protected:
    messaging::MessageClient client(messaging::ServiceSettings with) {
        return ok(
            messaging::build_message_client(sync_token, database, events, std::move(with), runner.io()));
    }
    // The settings are gathered at this call, so a test that needs another value, such as a
    // shorter request_timeout, sets it beforehand.
    messaging::MessageClient client() { return client(settings()); }

    messaging::SendStatus send(messaging::MessageClient const& to, std::int64_t conversation = 42) {
        auto sending = messaging::send_client_message(to, conversation, text_command("Ship it."));
        return runner.run(std::move(sending));
    }

    // Keeps what follows the first equals sign, that is the cursor and the limit: a request from
    // cursor 3 becomes "3&limit=500".
    std::vector<std::string> page_requests() {
        std::vector<std::string> cursors;
        for (auto const& request : service->requests())
            if (request.target.starts_with("/api/v3/message-sync?"))
                cursors.push_back(request.target.substr(request.target.find('=') + 1));
        return cursors;
    }
};

// Without a fault the service gives its normal answer, and without an error the send must succeed.
// An error holding "" is something else: a send that fails with an empty text.
struct SendCase {
    char const* name;
    std::optional<Fault> fault;
    std::optional<std::string> error;
};

Fault reply(unsigned status, std::string body) {
    Fault fault;
    fault.status = status;
    fault.body = std::move(body);
    return fault;
}

// With both flags set, the connection drops partway through the body, after the status has gone
// out.
Fault cut_off(Fault fault) {
    fault.drop = fault.mid_body = true;
    return fault;
}

} // namespace

TEST_F(MessageClientTest, ASendPostsTheCommandWithTheTokenAsJson) {
    // A negative conversation id checks that the sign survives into the request path and is
    // neither lost nor escaped.
    auto const sent = send(client(), -42);
    ASSERT_TRUE(sent) << sent.error().message;

    std::string expected;
    domain::write_outgoing_message(expected, text_command("Ship it."));
    auto const posts = service->posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].conversation_id, -42);
    EXPECT_EQ(posts[0].body, expected);
    auto const request = service->requests().at(0);
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/api/v3/conversations/-42/messages");
    EXPECT_EQ(request.authorization, std::string("Bearer ") + sync_token);
    EXPECT_EQ(request.content_type, "application/json");
}

TEST_F(MessageClientTest, EachOutcomeOfASendHasItsText) {
    // Shorter than the three seconds of the slow reply below, so that case runs into the time-out.
    request_timeout = 1s;
    auto const to = client();
    std::string const unsendable = "Unable to send the message.";
    // A success status is enough, even when the body is no JSON or breaks off. A refusal shows the
    // service's own message, be it empty, if the body arrives whole with a code and a message
    // string; otherwise the general text is used.
    std::vector<SendCase> const cases = {
        {"no content", std::nullopt, std::nullopt},
        {"a body that is not read", reply(200, "not json"), std::nullopt},
        {"accepted, then cut off", cut_off(reply(202, std::string(2000, 'x'))), std::nullopt},
        {"conflict without a body", Fault::error_status(409), unsendable},
        {"server error that is no JSON", Fault::malformed_body(500), unsendable},
        {"refusal", Fault::error_response(400, "invalid", "You cannot do that."), "You cannot do that."},
        {"refusal with an empty message", Fault::error_response(422, "invalid", ""), ""},
        {"refusal without a message", reply(400, R"({"code":"invalid"})"), unsendable},
        {"refusal with a null message", reply(400, R"({"code":"invalid","message":null})"), unsendable},
        {"refusal without a code", reply(400, R"({"message":"no code"})"), unsendable},
        {"refusal cut off", cut_off(Fault::error_response(403, "forbidden", "Not yours.")), unsendable},
        {"time-out", Fault::slow(3s), "The request timed out. Try again."},
        {"dropped", Fault::dropped(), "Unable to connect to the server."},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        if (each.fault) service->set_fault("/api/v3/conversations/42/messages", *each.fault);
        auto const sent = send(to);
        // Cleared after each send so that a fault cannot leak into the next case.
        service->clear_faults();
        if (each.error) {
            ASSERT_FALSE(sent);
            EXPECT_EQ(sent.error().message, *each.error);
        } else {
            EXPECT_TRUE(sent) << sent.error().message;
        }
    }

    // Nothing listens on this port, so the connection itself is refused, and the text has to match
    // that of a dropped one.
    auto unreachable = settings();
    unreachable.base_url = "http://127.0.0.1:" + std::to_string(closed_port()) + "/api/v3";
    auto const refused = send(client(unreachable));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, "Unable to connect to the server.");
}

TEST_F(MessageClientTest, TwoPassesAskedForAtOnceRunOneAfterTheOther) {
    // Three messages fit in one page and move the cursor from 0 to 3, so the cursor in the second
    // pass's request tells whether it waited for the first one's commit.
    ASSERT_TRUE(service->add_messages({message_json(1), message_json(2), message_json(3)}));
    auto const first_page = std::make_shared<test_support::ReplyGate>();
    service->set_fault("/api/v3/message-sync", Fault::held(first_page).once());
    auto const to = client();
    std::vector<database::SyncStatus> results;
    // The captures live in the closure, not in the coroutine's frame. The lambda therefore needs a
    // name that outlives runner.run(); called as a temporary, it would leave the coroutine with
    // dangling references.
    auto both = [&]() -> net::awaitable<void> {
        auto const executor = co_await net::this_coro::executor;
        int done = 0;
        // Both completions write to done, a local of this coroutine, so the coroutine waits for
        // the count to reach 2 before it returns.
        auto finish = [&](std::exception_ptr, database::SyncStatus status) {
            results.push_back(std::move(status));
            ++done;
        };
        net::co_spawn(executor, messaging::trigger_sync(to), finish);
        net::co_spawn(executor, messaging::trigger_sync(to), finish);
        // Whichever takes the client first has its page held; the other
        // can run only after it, from the cursor it committed.
        EXPECT_TRUE(co_await until([&] { return first_page->arrivals() == 1; }));
        first_page->open();
        EXPECT_TRUE(co_await until([&] { return done == 2; }));
    };
    runner.run(both());

    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0] && results[1]);
    // The second pass starts from the cursor that the first one committed.
    EXPECT_EQ(page_requests(), (std::vector<std::string>{"0&limit=500", "3&limit=500"}));
}

TEST_F(MessageClientTest, ASendDuringAPassGoesOutAtOnce) {
    auto const page = std::make_shared<test_support::ReplyGate>();
    service->set_fault("/api/v3/message-sync", Fault::held(page).once());
    auto const to = client();
    bool pass_ended = false;
    // Starts as true so that the check at the end fails if the scene never reaches the line that
    // records the real value.
    bool pass_ended_before_send = true;
    auto scene = [&]() -> net::awaitable<void> {
        auto const executor = co_await net::this_coro::executor;
        net::co_spawn(executor, messaging::trigger_sync(to),
                      [&](std::exception_ptr, database::SyncStatus) { pass_ended = true; });
        EXPECT_TRUE(co_await until([&] { return page->arrivals() == 1; }));
        auto sending = messaging::send_client_message(to, 42, text_command("now"));
        auto const sent = co_await std::move(sending);
        EXPECT_TRUE(sent);
        // Recorded before the gate opens: a false value here means that the send completed while
        // the pass was still waiting for its page.
        pass_ended_before_send = pass_ended;
        page->open();
        EXPECT_TRUE(co_await until([&] { return pass_ended; }));
    };
    runner.run(scene());
    EXPECT_FALSE(pass_ended_before_send);
    EXPECT_EQ(service->posts().size(), 1u);
}

TEST_F(MessageClientTest, GivingUpAPassReleasesTheClientForTheNext) {
    ASSERT_TRUE(service->add_messages({message_json(1)}));
    // The service never answers the abandoned pass's page.
    auto const never = std::make_shared<test_support::ReplyGate>();
    service->set_fault("/api/v3/message-sync", Fault::held(never).once());
    auto const to = client();

    // Given up while its pass waits for the service.
    auto abandon = [&]() -> net::awaitable<void> {
        auto const executor = co_await net::this_coro::executor;
        // The spawned pass is bound to this signal's slot, so the signal has to stay alive until
        // the pass has ended, which the wait for its status sees to.
        net::cancellation_signal give_up;
        // Empty until the pass completes, which keeps "not finished yet" apart from "finished
        // without success".
        std::optional<database::SyncStatus> abandoned;
        net::co_spawn(
            executor, messaging::trigger_sync(to),
            net::bind_cancellation_slot(give_up.slot(), [&](std::exception_ptr, database::SyncStatus status) {
                abandoned = std::move(status);
            }));
        EXPECT_TRUE(co_await until([&] { return never->arrivals() == 1; }));
        give_up.emit(net::cancellation_type::terminal);
        EXPECT_TRUE(co_await until([&] { return abandoned.has_value(); }));
        EXPECT_FALSE(abandoned && *abandoned);
    };
    runner.run(abandon());

    // Given up while another pass holds the client (its page held at the
    // service until the test lets it go): it never runs one.
    auto const page = std::make_shared<test_support::ReplyGate>();
    // The earlier fault was used up by the abandoned pass, so a new one is needed to hold this
    // page.
    service->set_fault("/api/v3/message-sync", Fault::held(page).once());
    std::optional<database::SyncStatus> first;
    auto scene = [&]() -> net::awaitable<void> {
        auto const executor = co_await net::this_coro::executor;
        net::co_spawn(executor, messaging::trigger_sync(to),
                      [&](std::exception_ptr, database::SyncStatus status) { first = std::move(status); });
        // Each pass starts on a strand of its own: the second is asked for
        // only once the first holds the client.
        EXPECT_TRUE(co_await until([&] { return page->arrivals() == 1; }));
        net::cancellation_signal give_up;
        std::optional<database::SyncStatus> second;
        net::co_spawn(
            executor, messaging::trigger_sync(to),
            net::bind_cancellation_slot(give_up.slot(), [&](std::exception_ptr, database::SyncStatus status) {
                second = std::move(status);
            }));
        give_up.emit(net::cancellation_type::terminal);
        EXPECT_TRUE(co_await until([&] { return second.has_value(); }));
        EXPECT_FALSE(second && *second);
        // The second pass has ended while the first still holds the client, so cancelling took
        // effect during the wait and did not need the client to be freed.
        EXPECT_FALSE(first) << "the first pass is still held";
        page->open();
        EXPECT_TRUE(co_await until([&] { return first.has_value(); }));
    };
    runner.run(scene());
    ASSERT_TRUE(first);
    EXPECT_TRUE(*first);
    EXPECT_EQ(page_requests().size(), 2u) << "the abandoned pass and the first one";
    // The single message has inbox id 1, so this cursor shows that the first pass committed its
    // page although the pass queued behind it was cancelled.
    EXPECT_EQ(sql_value(database_file, "SELECT last_inbox_id FROM message_sync_progress"), "1");

    // If either cancelled pass had kept its hold on the client, this one could not run to a
    // successful end.
    auto const next = runner.run(messaging::trigger_sync(to));
    EXPECT_TRUE(next);
}
