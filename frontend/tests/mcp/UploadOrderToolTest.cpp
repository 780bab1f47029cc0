/*
 * Tests upload_order by calling its coroutine directly, from the arguments to the post the service
 * records. The tool looks for the store's open order conversation in the local database, runs one
 * synchronisation pass if it finds none, looks again and then posts. The tests therefore count
 * requests to the sync endpoint as well as posts: the first number tells which path was taken, the
 * second whether an order went out. Faults set on the loopback service's endpoints bring about the
 * failures.
 */
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "LoopbackProbe.h"
#include "McpFixture.h"
#include "domain/Payloads.h"
#include "mcp/UploadOrderParameters.h"
#include "support/ReplyGate.h"

using namespace storvane;
using namespace storvane::testing;
using test_support::Fault;
using namespace std::chrono_literals;

namespace {

class UploadOrderToolTest : public McpFixture {
  protected:
    mcp::RpcOutcome call(std::string const& arguments) {
        auto parsed = mcp::parse_json_value(arguments);
        if (!parsed) throw std::runtime_error(parsed.error().to_string());
        // Every call gets a fresh context, so nothing about passes carries over from one call to
        // the next. The test of waiting calls keeps a single context for that reason.
        auto calling = mcp::call_upload_order(context(), std::move(*parsed));
        return runner.run(std::move(calling));
    }

    // Matches by prefix, so a target with a query string counts too. The requests made by
    // add_order_conversation are included, which is why tests take the number beforehand and
    // compare.
    std::size_t sync_requests() {
        std::size_t count = 0;
        for (auto const& request : service->requests())
            if (request.target.starts_with("/api/v3/message-sync")) ++count;
        return count;
    }

    // The body the service must have received for the test's order.
    static std::string expected_post(std::string_view message_id) {
        // The definition is read and written with the project's own functions, so the comparison
        // shows that the order arrives unchanged under the right id; it does not pin the wire
        // format independently.
        auto const arguments = mcp::parse_json_value(upload_arguments());
        auto parameters = ok(mcp::read_upload_order_parameters_from_json_value(*arguments));
        domain::OutgoingMessage message{uuid::Uuid::parse(message_id).value(),
                                        domain::client_message_content::UploadOrder{parameters.definition}};
        std::string body;
        domain::write_outgoing_message(body, message);
        return body;
    }
};

// The order number and the store come from the defaults of upload_arguments.
std::string const accepted =
    R"({"content":[{"type":"text","text":"Order A-1001 was accepted for store 42."}],"isError":false})";

mcp::RpcError error(std::int32_t code, std::string message) {
    return {code, std::move(message)};
}

} // namespace

TEST_F(UploadOrderToolTest, AKnownOrderConversationTakesThePostWithoutAPass) {
    add_order_conversation(1, 77, 42);
    // Taken after the set-up, whose own pass would otherwise be counted against the call.
    auto const passes_before = sync_requests();

    EXPECT_EQ(call(upload_arguments()), accepted);
    EXPECT_EQ(sync_requests(), passes_before);
    auto const posts = service->posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].conversation_id, 77);
    EXPECT_EQ(posts[0].body, expected_post(upload_message_id));
    // The last request is the post itself, since no pass ran for this call.
    EXPECT_EQ(service->requests().back().authorization, std::string("Bearer ") + sync_token);
}

TEST_F(UploadOrderToolTest, TheAgentsMessageIdGoesOutInItsCanonicalForm) {
    add_order_conversation(1, 77, 42);
    std::string const canonical = "0190a4c1-2222-7000-8000-00000000abcd";
    // Upper case, braces, no hyphens and the URN prefix are four spellings of one UUID; each must
    // be accepted and posted in lower case with hyphens.
    for (std::string const& written : {std::string("0190A4C1-2222-7000-8000-00000000ABCD"),
                                       std::string("{0190a4c1-2222-7000-8000-00000000abcd}"),
                                       std::string("0190a4c122227000800000000000abcd"),
                                       std::string("urn:uuid:0190a4c1-2222-7000-8000-00000000abcd")}) {
        SCOPED_TRACE(written);
        EXPECT_EQ(call(upload_arguments("42", written)), accepted);
        EXPECT_EQ(service->posts().back().body, expected_post(canonical));
    }
}

TEST_F(UploadOrderToolTest, AStoreUnknownLocallyIsLookedForAfterExactlyOnePass) {
    // Present on the service alone, so the first local lookup finds nothing and the tool has to
    // synchronise.
    add_order_conversation(1, 91, 42, true);
    EXPECT_EQ(call(upload_arguments()), accepted);
    // No pass ran in the set-up, so the total is the call's own.
    EXPECT_EQ(sync_requests(), 1u);
    ASSERT_EQ(service->posts().size(), 1u);
    EXPECT_EQ(service->posts()[0].conversation_id, 91);
}

TEST_F(UploadOrderToolTest, AClosedOrMissingOrderConversationIsNeverUsed) {
    add_order_conversation(1, 77, 42);
    // Goes to the service only, but the pass run by the next add_order_conversation brings it in,
    // so conversation 77 is already closed locally when the call starts.
    ASSERT_TRUE(service->add_message(conversation_message(2, 77, conversation_closed)));
    // Another store's open conversation is not this store's.
    add_order_conversation(3, 78, 43);
    auto const passes_before = sync_requests();

    auto const outcome = call(upload_arguments());
    EXPECT_EQ(outcome, std::unexpected(error(
                           -32602, "The store is not active or its order conversation is not available.")));
    // A closed conversation counts as none: the tool tries one pass, finds nothing new and gives
    // up without posting.
    EXPECT_EQ(sync_requests(), passes_before + 1);
    EXPECT_TRUE(service->posts().empty());
}

TEST_F(UploadOrderToolTest, EachFailureIsAJsonRpcErrorWithItsText) {
    add_order_conversation(1, 77, 42);
    // Well below the three seconds of the slow case, so that case ends in the time-out and not in
    // a late answer.
    request_timeout = 400ms;
    struct Case {
        std::string name;
        std::string arguments;
        // Empty for the rows that are refused because of their arguments, before anything is
        // posted.
        std::optional<Fault> post_fault;
        mcp::RpcError expected;
    };
    // Five rows fail on their arguments and five on the post. The row with store 0 and a bad
    // message id fixes the order of the checks, the store first. A refusal's text is passed on
    // only if it is not empty; otherwise the general sentence stands in.
    std::vector<Case> const cases = {
        {"no arguments", "{}", std::nullopt,
         error(-32602, "failed to deserialize parameters: missing field `store_id`")},
        {"a bad value", upload_arguments("\"42\""), std::nullopt,
         error(-32602, R"(failed to deserialize parameters: invalid type: string "42", expected i64)")},
        {"store 0 beats a bad message id", upload_arguments("0", "not-a-uuid"), std::nullopt,
         error(-32602, "store_id must be a positive integer.")},
        {"a negative store", upload_arguments("-4"), std::nullopt,
         error(-32602, "store_id must be a positive integer.")},
        {"a message id that is no UUID", upload_arguments("42", "0190a4c1-2222"), std::nullopt,
         error(-32602, "message_id must be a valid UUID.")},
        {"a refusal with its message", upload_arguments(),
         Fault::error_response(422, "invalid_order", "Totals do not add up."),
         error(-32602, "Totals do not add up.")},
        {"a refusal with an empty message", upload_arguments(),
         Fault::error_response(422, "invalid_order", ""), error(-32602, "Unable to send the message.")},
        {"a refusal without an error body", upload_arguments(), Fault::error_status(500),
         error(-32602, "Unable to send the message.")},
        {"a service that does not answer in time", upload_arguments(), Fault::slow(3s),
         error(-32602, "The request timed out. Try again.")},
        {"a dropped connection", upload_arguments(), Fault::dropped(),
         error(-32602, "Unable to connect to the server.")},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        if (each.post_fault) service->set_fault("/api/v3/conversations/77/messages", *each.post_fault);
        // The outcome is taken before the faults are cleared and checked after, so a failed
        // expectation cannot leave a fault for the next row.
        auto const outcome = call(each.arguments);
        service->clear_faults();
        EXPECT_EQ(outcome, std::unexpected(each.expected));
    }
    // Only the calls that got as far as the post reached the service.
    auto const requests = service->requests();
    // Five rows carry a fault for the post, and each shows up once: a bad argument sends nothing,
    // and a failed post is not tried again.
    EXPECT_EQ(std::ranges::count(requests, std::string("/api/v3/conversations/77/messages"),
                                 &test_support::RecordedRequest::target),
              5);
}

TEST_F(UploadOrderToolTest, LocalAndSynchronisationFailuresHaveTheirOwnTexts) {
    // The pass that the unknown store calls for fails.
    service->set_fault("/api/v3/message-sync", Fault::error_status(500));
    // The store is not known locally, so the call needs a pass; its failure is an internal error,
    // -32603, and not one of the caller's arguments.
    EXPECT_EQ(call(upload_arguments()), std::unexpected(error(-32603, "Unable to synchronize store data.")));
    service->clear_faults();

    // With the fault gone the pass succeeds but brings no conversation for store 42, so the answer
    // changes to -32602.
    auto const unreachable = call(upload_arguments());
    EXPECT_EQ(unreachable,
              std::unexpected(
                  error(-32602, "The store is not active or its order conversation is not available.")));

    {
        // A second connection to the same file removes the table the lookup reads. The block
        // closes it again before the next call.
        auto connection = ok(sqlite::Connection::open(database_file));
        ok(connection.execute("DROP TABLE conversation_projection"));
    }
    EXPECT_EQ(call(upload_arguments()), std::unexpected(error(-32603, "Unable to read local store data.")));
    EXPECT_TRUE(service->posts().empty());
}

TEST_F(UploadOrderToolTest, CallsWaitingForAPassShareTheNextOneAndOnlySoManyWait) {
    // Left off the local database so that each call has to wait for a pass before it can post.
    add_order_conversation(1, 77, 42, true);
    auto const gate = std::make_shared<test_support::ReplyGate>();
    // Replies to the sync endpoint are held until the gate opens, which keeps the first pass under
    // way for as long as the test needs.
    service->set_fault("/api/v3/message-sync", Fault::held(gate));
    auto const passes_before = sync_requests();
    // One context for all the calls, as the waiting is counted in its `sync`; the 3 is the most
    // calls that may wait at once.
    mcp::ToolContext const tool(database, client(), 3);
    auto start_call = [&](int k) {
        // The digit completes the UUID, so call 1 ends in abc1 and the orders have different
        // message ids.
        auto arguments = mcp::parse_json_value(
            upload_arguments("42", "0190a4c1-2222-7000-8000-00000000abc" + std::to_string(k)));
        return boost::asio::co_spawn(runner.io(), mcp::call_upload_order(tool, std::move(*arguments)),
                                     boost::asio::use_future);
    };
    // The first call's pass is held; two more calls wait for the next one.
    std::vector<std::future<mcp::RpcOutcome>> calls;
    calls.push_back(start_call(1));
    // The first pass must have reached the service before the others start; otherwise they might
    // join it and one pass would serve all three.
    ASSERT_TRUE(gate->wait_for_arrivals(1));
    calls.push_back(start_call(2));
    calls.push_back(start_call(3));
    // The count includes the first call, whose pass is held, so the limit is now reached. Polling
    // is needed because the calls run on other threads.
    ASSERT_TRUE(eventually([&] { return tool.sync.waiting() == 3; }));

    // One more is refused at once, while the pass is still held.
    EXPECT_EQ(start_call(4).get(), std::unexpected(error(-32603, "Unable to synchronize store data.")));

    // Opened only after the fourth call's get() has returned, which proves that the refusal did
    // not wait for the pass.
    gate->open();
    for (auto& call : calls)
        EXPECT_EQ(call.get(), accepted);
    // The pass the first call waited for, and one for the two others.
    EXPECT_EQ(sync_requests() - passes_before, 2u);
    // Sharing a pass does not merge the orders: each accepted call posts its own, and the refused
    // fourth posts none.
    EXPECT_EQ(service->posts().size(), 3u);
}
