/*
 * Runs the server on a local port and talks to it over raw sockets, so that status, headers, event
 * framing and closed connections are what gets checked. A test starts the server through the
 * fixture with its own limits and settings, opens a session by an initialize request and sends the
 * session id back with later requests. Two handlers stand behind the "slow" request: one lets it
 * take a set time, the other holds it until the test opens a gate. Reading up to a known piece of
 * a stream tells a test that the server has got that far.
 */
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "LoopbackProbe.h"
#include "ServerFixture.h"

using namespace storvane;
using namespace storvane::testing;
using namespace std::chrono_literals;
namespace net = boost::asio;

namespace {

// Ends inside the first tool, so the rest of the list may change freely. The id is part of the
// text: a request checked against it must carry id 2.
std::string const tools_list_result_start =
    R"({"jsonrpc":"2.0","id":2,"result":{"tools":[{"name":"upload_order",)";

// A handler whose "slow" request takes the given time (or until it is
// cancelled), and that counts the requests it runs at once.
class PacedHandler final : public mcp::McpHandler {
  public:
    explicit PacedHandler(std::chrono::milliseconds pace) : pace_(pace) {}

    net::awaitable<mcp::RpcOutcome> handle_request(std::string method, mcp::JsonValue) override {
        // Other requests are answered at once and not counted, so `most` speaks of "slow" ones
        // alone.
        if (method != "slow") co_return "{}";
        auto const running = ++running_;
        // Raises the maximum without a lock. A failed exchange loads the current maximum into
        // `seen`, and the loop ends when the exchange succeeds or another request has already
        // stored as much. With running 3 and a maximum of 1 it tries to put 3 in place of 1; if 2
        // got there first, it tries again against 2.
        for (auto seen = most_.load(); running > seen && !most_.compare_exchange_weak(seen, running);) {
        }
        net::steady_timer timer(co_await net::this_coro::executor, pace_);
        auto waiting = timer.async_wait(net::use_awaitable);
        // A cancelled wait throws from here, so a request that is cut off never reaches the
        // "slept" answer below.
        co_await std::move(waiting);
        --running_;
        co_return R"({"slept":true})";
    }

    int most() const { return most_; }

  private:
    std::chrono::milliseconds const pace_;
    std::atomic<int> running_ = 0;
    std::atomic<int> most_ = 0;
};

// A handler whose "slow" requests each wait until the test lets one go.
class GatedHandler final : public mcp::McpHandler {
  public:
    // The channel serves as a counter of permits: it holds up to 16 that no request has taken yet.
    explicit GatedHandler(net::any_io_executor io) : gate_(std::move(io), 16) {}

    net::awaitable<mcp::RpcOutcome> handle_request(std::string method, mcp::JsonValue) override {
        if (method != "slow") co_return "{}";
        // Takes one permit, or waits for one. With as_tuple an error comes back as a value, which
        // is ignored, so a wait that ends in an error goes on to the answer as well.
        auto passing = gate_.async_receive(net::as_tuple(net::use_awaitable));
        co_await std::move(passing);
        co_return R"({"slept":true})";
    }

    // Lets exactly one "slow" request pass. If none is waiting yet the permit stays in the channel
    // for the next, so a test need not wait for the request to reach the gate. The test's thread
    // calls this while the handler waits on the server's context, hence the concurrent channel.
    void let_one_go() { gate_.try_send(boost::system::error_code{}); }

  private:
    net::experimental::concurrent_channel<void(boost::system::error_code)> gate_;
};

// Adds the two handlers to the server fixture. The test keeps a pointer to the handler it starts
// with, and the factory returns that same object at every call, so the count of running requests
// and the gate are shared by all sessions of a server.
class HttpServerTest : public ServerFixture {
  protected:
    void start_paced(std::chrono::milliseconds pace, mcp::ServiceSettings settings = {},
                     mcp::HttpLimits limits = {}) {
        paced = std::make_shared<PacedHandler>(pace);
        start([handler = paced] { return handler; }, std::move(settings), limits);
    }

    void start_gated(mcp::HttpLimits limits, mcp::ServiceSettings settings = {}) {
        gated = std::make_shared<GatedHandler>(runner.io());
        start([handler = gated] { return handler; }, std::move(settings), limits);
    }

    // A connection that opened a session and is now being answered a
    // "slow" request on it: it is answering, and none other was opened.
    std::unique_ptr<RawConnection> answering_connection() {
        // Expectations here are EXPECT, not ASSERT, because an ASSERT needs a function that
        // returns void. That is also why a missing session id falls back to an empty string.
        auto connection = std::make_unique<RawConnection>(port);
        auto opening = post(initialize_request());
        opening.keep_alive = true;
        connection->send(opening.text());
        // "0\r\n\r\n" is the last chunk of a chunked body. A connection kept alive has no end to
        // read to, so this is how the end of the reply is found.
        auto const session = parse_response(connection->read_until("0\r\n\r\n")).header("mcp-session-id");
        EXPECT_TRUE(session);
        last_session = session.value_or("");
        // Drops the first reply from the buffer; otherwise the priming event of the first stream
        // would satisfy the next read at once.
        connection->clear();
        connection->send(post(rpc(2, "slow"), session.value_or("")).text());
        // Waits for the priming event of the second stream, which proves that the server has taken
        // up the request. Without it a test could go on while the connection still counts as
        // waiting.
        connection->read_until("retry: 3000\ndata: \n\n");
        return connection;
    }

    // Without a last event id the header is left out altogether, which makes the request one for a
    // new stream and not a resume.
    RawRequest get(std::string const& session, std::optional<std::string> last_event_id) const {
        RawRequest request;
        request.method = "GET";
        request.headers = {{"Host", host()}, {"Accept", "text/event-stream"}, {"Mcp-Session-Id", session}};
        if (last_event_id) request.headers.emplace_back("Last-Event-ID", *last_event_id);
        return request;
    }

    std::shared_ptr<PacedHandler> paced;
    std::shared_ptr<GatedHandler> gated;
    // The session of the last `answering_connection`.
    std::string last_session;
};

} // namespace

TEST_F(HttpServerTest, OnlyRequestsNamingThisMachineReachASession) {
    start_merchant();
    struct Case {
        std::optional<std::string> host;
        std::optional<std::string> origin;
        unsigned status;
    };
    std::vector<Case> const cases = {
        {host(), std::nullopt, 200},
        {"localhost:" + std::to_string(port), std::nullopt, 200},
        {"LOCALHOST", std::nullopt, 200},
        {"[::1]:17876", std::nullopt, 200},
        {host(), "http://127.0.0.1:5173", 200},
        {std::nullopt, std::nullopt, 403},
        {"evil.example:" + std::to_string(port), std::nullopt, 403},
        {"192.168.1.20:" + std::to_string(port), std::nullopt, 403},
        {host(), "https://evil.example", 403},
        {host(), "null", 403},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.host.value_or("(no Host)") + " " + each.origin.value_or("(no Origin)"));
        // Built by hand because `post` puts in a Host header of its own, and the cases need to
        // choose it or leave it out.
        RawRequest request;
        if (each.host) request.headers.emplace_back("Host", *each.host);
        if (each.origin) request.headers.emplace_back("Origin", *each.origin);
        request.headers.emplace_back("Content-Type", "application/json");
        request.headers.emplace_back("Accept", "application/json, text/event-stream");
        request.body = initialize_request();
        auto const reply = exchange(port, request);
        EXPECT_EQ(reply.status, each.status) << reply.body;
        // A refused request must not leave a session behind, so the id comes with status 200 and
        // with no other.
        EXPECT_EQ(reply.header("mcp-session-id").has_value(), each.status == 200);
        // Not even an accepted local origin gets this header, so a browser keeps the reply from a
        // page of another origin.
        EXPECT_FALSE(reply.header("access-control-allow-origin"));
    }

    // Two Host headers leave open which one a proxy or a browser meant.
    auto doubled = post(initialize_request());
    // `post` has already written a good Host, so this one is the second.
    doubled.headers.emplace_back("Host", "evil.example");
    EXPECT_EQ(exchange(port, doubled).status, 403u);

    // So do two Origin headers, whichever of them comes first.
    std::vector<std::pair<std::string, std::string>> const origin_pairs = {
        {"http://localhost", "https://evil.example"},
        {"https://evil.example", "http://localhost"},
        {"http://localhost", "http://127.0.0.1"},
    };
    // The last pair holds two origins that would each pass alone: it is the doubling that is
    // refused, not a value.
    for (auto const& [first, second] : origin_pairs) {
        SCOPED_TRACE(first + ", " + second);
        auto request = post(initialize_request());
        request.headers.emplace_back("Origin", first);
        request.headers.emplace_back("Origin", second);
        auto const reply = exchange(port, request);
        EXPECT_EQ(reply.status, 403u);
        // The Host is good here, and the text shows that the refusal came from the origin check.
        EXPECT_NE(reply.body.find("Forbidden: Origin not allowed"), std::string::npos) << reply.body;
    }
}

TEST_F(HttpServerTest, AClientThatAsksBeforeSendingItsBodyIsToldToGoOn) {
    start_merchant({}, mcp::HttpLimits{.body_limit = 2048});
    struct Case {
        std::string name;
        std::string body;
        bool goes_on;
        unsigned status;
    };
    // The limit is 2048 bytes. The initialize request fits and 3000 blanks do not, which the
    // server can tell from the head alone.
    std::vector<Case> const cases = {
        {"a body within the limit", initialize_request(), true, 200},
        // Refused at once: the body need not be sent at all.
        {"a body over the limit", std::string(3000, ' '), false, 413},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        auto request = post(each.body);
        request.headers.emplace_back("Expect", "100-continue");
        RawConnection connection(port);
        // Sends the head without the body, then waits, as a client that asked for 100-continue
        // does.
        connection.send(request.head());
        auto const first = connection.read_until("\r\n\r\n");
        if (each.goes_on) {
            EXPECT_EQ(first, "HTTP/1.1 100 Continue\r\n\r\n");
            // The interim reply must leave the buffer, or it would be parsed as the final one
            // below.
            connection.clear();
            connection.send(each.body);
        }
        auto const reply = parse_response(connection.read_to_end());
        EXPECT_EQ(reply.status, each.status);
        EXPECT_EQ(reply.header("mcp-session-id").has_value(), each.status == 200);
    }
}

TEST_F(HttpServerTest, TheListenerIsOnTheIpv4LoopbackAddressAlone) {
    start_merchant();
    // Shows that a server does listen on this port, so the refused connection below says something
    // about the address.
    EXPECT_TRUE(opens_session(port));
    // 127.0.0.2 reaches this machine as well: a listener on every address
    // (or on the whole loopback net) would answer there too.
    net::io_context io;
    net::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    socket.connect({net::ip::make_address_v4("127.0.0.2"), port}, ec);
    EXPECT_EQ(ec, net::error::connection_refused) << ec.message();
}

TEST_F(HttpServerTest, RequestsTheTransportCannotTakeAreRefusedWithTheirStatus) {
    start_merchant({}, mcp::HttpLimits{.body_limit = 2048});
    // One session serves the whole table. A refused request must therefore leave it open, or the
    // later cases that expect 200 would fail.
    auto const session = open_session();
    // Starts each case from a request that would succeed and changes one thing in it, so the
    // status can be laid to that change.
    auto with = [&](auto change) {
        auto request = post(rpc(2, "tools/list"), session);
        change(request);
        return exchange(port, request);
    };
    // Changes the value of a header that is already there. The name must match in letter case too,
    // and a header that is absent is not added.
    auto set_header = [](RawRequest& request, std::string const& name, std::string const& value) {
        for (auto& header : request.headers)
            if (header.first == name) header.second = value;
    };
    struct Case {
        std::string name;
        std::function<void(RawRequest&)> change;
        unsigned status;
        std::string body_part;
    };
    // An error carries the request's id when it is a string or a number, even if the rest is
    // invalid: "a-7" and 6 come back. With an id that is null or an object, or a body that is no
    // JSON, the id is null. A missing session id gives 400, while a well-formed one that is
    // unknown gives 404, which tells a client to open a new session.
    std::vector<Case> const cases = {
        {"another path", [](RawRequest& r) { r.target = "/mcp/"; }, 404, ""},
        {"the root", [](RawRequest& r) { r.target = "/"; }, 404, ""},
        {"a query after the path", [](RawRequest& r) { r.target = "/mcp?x=1"; }, 200,
         tools_list_result_start},
        {"PUT", [](RawRequest& r) { r.method = "PUT"; }, 405, ""},
        {"a preflight", [](RawRequest& r) { r.method = "OPTIONS"; }, 405, ""},
        {"JSON only accepted", [&](RawRequest& r) { set_header(r, "Accept", "application/json"); }, 406, ""},
        {"any type accepted", [&](RawRequest& r) { set_header(r, "Accept", "*/*"); }, 200,
         tools_list_result_start},
        {"a form post", [&](RawRequest& r) { set_header(r, "Content-Type", "text/plain"); }, 415, ""},
        {"JSON with a charset",
         [&](RawRequest& r) { set_header(r, "Content-Type", "application/json; charset=utf-8"); }, 200,
         tools_list_result_start},
        {"no JSON", [](RawRequest& r) { r.body = "{"; }, 400,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,)"},
        {"a batch in a session of 2025-11-25", [](RawRequest& r) { r.body = "[" + rpc(2, "ping") + "]"; },
         400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,)"},
        // The client learns which of its requests was refused.
        {"no JSON-RPC version", [](RawRequest& r) { r.body = R"({"id":2,"method":"ping"})"; }, 400,
         R"({"jsonrpc":"2.0","id":2,"error":{"code":-32600,)"},
        {"JSON-RPC 1.0", [](RawRequest& r) { r.body = R"({"jsonrpc":"1.0","id":6,"method":"ping"})"; }, 400,
         R"({"jsonrpc":"2.0","id":6,"error":{"code":-32600,)"},
        {"a method that is no string",
         [](RawRequest& r) { r.body = R"({"jsonrpc":"2.0","id":"a-7","method":5})"; }, 400,
         R"({"jsonrpc":"2.0","id":"a-7","error":{"code":-32600,)"},
        {"an id of null", [](RawRequest& r) { r.body = R"({"jsonrpc":"2.0","id":null,"method":"ping"})"; },
         400, R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,)"},
        {"an id that is an object",
         [](RawRequest& r) { r.body = R"({"jsonrpc":"2.0","id":{"n":1},"method":"ping"})"; }, 400,
         R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,)"},
        {"an unknown protocol version",
         [](RawRequest& r) { r.headers.emplace_back("MCP-Protocol-Version", "1999-01-01"); }, 400,
         "Unsupported protocol version"},
        {"a known protocol version",
         [](RawRequest& r) { r.headers.emplace_back("MCP-Protocol-Version", "2025-06-18"); }, 200,
         tools_list_result_start},
        {"a body over the limit",
         [](RawRequest& r) { r.body = rpc(2, "ping", R"({"pad":")" + std::string(3000, 'x') + "\"}"); }, 413,
         ""},
        {"no session",
         [](RawRequest& r) {
             std::erase_if(r.headers, [](auto const& h) { return h.first == "Mcp-Session-Id"; });
         },
         400, "Mcp-Session-Id header is required"},
        {"a session that never was",
         [&](RawRequest& r) { set_header(r, "Mcp-Session-Id", "0123456789abcdef0123456789abcdef"); }, 404,
         "Session not found"},
        {"a second initialize", [&](RawRequest& r) { r.body = initialize_request(); }, 400,
         R"("code":-32600)"},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        auto const reply = with(each.change);
        EXPECT_EQ(reply.status, each.status) << reply.body;
        // An empty `body_part` is found at position 0 of whatever body came, so those cases check
        // the status alone.
        EXPECT_NE(reply.body.find(each.body_part), std::string::npos) << reply.body;
        if (each.status == 405) {
            EXPECT_EQ(reply.header("allow"), "GET, POST, DELETE");
        }
    }
}

TEST_F(HttpServerTest, ASessionAnswersOnEventStreamsUntilItIsDeleted) {
    start_merchant();
    auto const opened = exchange(port, post(initialize_request()));
    ASSERT_EQ(opened.status, 200u);
    EXPECT_EQ(opened.header("content-type"), "text/event-stream");
    auto const session = opened.header("mcp-session-id").value_or("");
    EXPECT_EQ(session.size(), 32u);
    EXPECT_EQ(session.find_first_not_of("0123456789abcdef"), std::string::npos);
    auto const opening = parse_events(opened.body);
    ASSERT_EQ(opening.size(), 2u);
    // An event id is the number of the stream within its session, a slash, and the number of the
    // event within its stream. The initialize reply is stream 0, with the priming event as 0 and
    // the answer as 1.
    EXPECT_EQ(opening[0].id, "0/0");
    EXPECT_EQ(opening[0].retry, "3000");
    EXPECT_EQ(opening[0].data, "");
    EXPECT_EQ(opening[1].id, "0/1");
    EXPECT_TRUE(
        opening[1].data.starts_with(R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-11-25",)"))
        << opening[1].data;
    EXPECT_NE(exchange(port, post(initialize_request())).header("mcp-session-id"), session);

    // Notifications and responses have no answer to wait for, so they get 202 with an empty body
    // in place of a stream.
    auto const started =
        exchange(port, post(R"({"jsonrpc":"2.0","method":"notifications/initialized"})", session));
    EXPECT_EQ(started.status, 202u);
    EXPECT_EQ(started.body, "");
    auto const response = exchange(port, post(R"({"jsonrpc":"2.0","id":"s-1","result":{}})", session));
    EXPECT_EQ(response.status, 202u);

    auto const listed = exchange(port, post(rpc(2, "tools/list"), session));
    EXPECT_EQ(listed.status, 200u);
    auto const listing = parse_events(listed.body);
    ASSERT_EQ(listing.size(), 2u);
    // Still stream 1, although two messages were posted in between: what is answered with 202
    // takes no stream number.
    EXPECT_EQ(listing[1].id, "1/1");
    EXPECT_TRUE(listing[1].data.starts_with(tools_list_result_start));

    auto const unknown =
        exchange(port, post(R"({"jsonrpc":"2.0","id":"x","method":"resources/read","params":{}})", session));
    // The first event is the priming one, so the answer is at index 1. The string id comes back as
    // a string.
    EXPECT_EQ(parse_events(unknown.body).at(1).data,
              R"({"jsonrpc":"2.0","id":"x","error":{"code":-32601,"message":"resources/read"}})");

    // The server opens no stream of its own.
    auto const stream = exchange(port, get(session, std::nullopt));
    EXPECT_EQ(stream.status, 405u);

    RawRequest end;
    end.method = "DELETE";
    end.headers = {{"Host", host()}, {"Mcp-Session-Id", session}};
    EXPECT_EQ(exchange(port, end).status, 200u);
    // The same request again finds nothing to delete, so the second DELETE gets 404.
    EXPECT_EQ(exchange(port, end).status, 404u);
    EXPECT_EQ(exchange(port, post(rpc(3, "ping"), session)).status, 404u);
}

TEST_F(HttpServerTest, OnlyClientsOf2025_11_25AndLaterGetAPrimingEvent) {
    start_merchant();
    struct Case {
        std::string requested;
        bool priming;
    };
    // The last two versions are later than the newest one named elsewhere in these tests. They are
    // accepted too, and get the priming event like 2025-11-25.
    for (auto const& each : {Case{"2024-11-05", false}, Case{"2025-03-26", false}, Case{"2025-06-18", false},
                             Case{"2025-11-25", true}, Case{"2026-07-28", true}, Case{"2031-01-01", true}}) {
        SCOPED_TRACE(each.requested);
        auto const opened = exchange(port, post(initialize_request(each.requested)));
        ASSERT_EQ(opened.status, 200u) << opened.body;
        auto const session = opened.header("mcp-session-id").value_or("");
        auto const listed = exchange(port, post(rpc(2, "tools/list"), session));
        ASSERT_EQ(listed.status, 200u) << listed.body;

        // Checks the first two streams of the session alike, the initialize reply as stream 0 and
        // the tool list as stream 1.
        for (auto const& [reply, stream] : {std::pair{&opened, "0"}, std::pair{&listed, "1"}}) {
            auto const events = parse_events(reply->body);
            // Numbering starts with the first event whatever it is. With a priming event the
            // answer is number 1, without one it is number 0, so an older client sees "1/0" on the
            // tool list where a newer one sees "1/1".
            ASSERT_EQ(events.size(), each.priming ? 2u : 1u) << reply->body;
            if (each.priming) {
                EXPECT_EQ(events.front().id, std::string(stream) + "/0");
                EXPECT_EQ(events.front().retry, "3000");
                EXPECT_EQ(events.front().data, "");
            }
            // Every other event is one whole JSON-RPC message.
            EXPECT_EQ(events.back().id, std::string(stream) + (each.priming ? "/1" : "/0"));
            EXPECT_TRUE(events.back().data.starts_with(R"({"jsonrpc":"2.0","id":)")) << events.back().data;
        }
    }
}

TEST_F(HttpServerTest, ASessionOf2025_03_26TakesBatchesAndLaterOnesRefuseThem) {
    start_merchant();
    auto const notification = std::string(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    auto const response = std::string(R"({"jsonrpc":"2.0","id":"s-1","result":{}})");
    struct Case {
        std::string name;
        std::string version;
        std::string body;
        unsigned status;
        std::vector<std::string> answers; // the events' data, in order
    };
    // Of the versions tried, 2025-03-26 alone takes a batch; the one before it refuses as those
    // after it do. Within a batch a notification adds no answer, and an invalid member gets its
    // own error without spoiling the others. If nothing in the batch calls for an answer, the
    // reply is 202 without a stream.
    std::vector<Case> const cases = {
        {"requests and a notification",
         "2025-03-26",
         "[" + rpc(2, "ping") + "," + notification + "," + rpc(3, "resources/read") + "]",
         200,
         {R"({"jsonrpc":"2.0","id":2,"result":{}})",
          R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"resources/read"}})"}},
        {"notifications alone", "2025-03-26", "[" + notification + "," + notification + "]", 202, {}},
        {"responses alone", "2025-03-26", "[" + response + "]", 202, {}},
        {"invalid members, each answered with the id it has",
         "2025-03-26",
         R"([1,{"jsonrpc":"1.0","id":9,"method":"ping"},)" + initialize_request("2025-03-26") + "]",
         200,
         {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: expected one JSON-RPC message object"}})",
          R"({"jsonrpc":"2.0","id":9,"error":{"code":-32600,"message":"Invalid Request: jsonrpc must be \"2.0\""}})",
          R"({"jsonrpc":"2.0","id":1,"error":{"code":-32600,"message":"Invalid Request: initialize must not be part of a batch"}})"}},
        {"an empty batch",
         "2025-03-26",
         "[]",
         400,
         {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: an empty batch"}})"}},
        {"a batch of 2024-11-05",
         "2024-11-05",
         "[" + rpc(2, "ping") + "]",
         400,
         {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: expected one JSON-RPC message object"}})"}},
        {"a batch of 2025-06-18",
         "2025-06-18",
         "[" + rpc(2, "ping") + "]",
         400,
         {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: expected one JSON-RPC message object"}})"}},
        {"a batch of 2025-11-25",
         "2025-11-25",
         "[" + notification + "]",
         400,
         {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: expected one JSON-RPC message object"}})"}},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        // The version is settled when the session opens, so each case needs a session of its own.
        auto const session = open_session(each.version);
        auto const reply = exchange(port, post(each.body, session));
        EXPECT_EQ(reply.status, each.status) << reply.body;
        std::vector<std::string> answers;
        if (reply.status == 200) {
            EXPECT_EQ(reply.header("content-type"), "text/event-stream");
            // Every event is taken as an answer. That holds because the cases with status 200 use
            // 2025-03-26, which has no priming event.
            for (auto const& event : parse_events(reply.body))
                answers.push_back(event.data);
        } else if (!reply.body.empty()) {
            answers.push_back(reply.body);
        }
        EXPECT_EQ(answers, each.answers);
    }

    // Without a session no version was negotiated.
    auto const unnamed = exchange(port, post("[" + rpc(2, "ping") + "]"));
    EXPECT_EQ(unnamed.status, 400u);
    // And a session that is gone is gone for a batch too.
    EXPECT_EQ(exchange(port, post("[" + rpc(2, "ping") + "]", "0123456789abcdef0123456789abcdef")).status,
              404u);
}

TEST_F(HttpServerTest, AClientThatLostItsStreamResumesItWithTheLastEventId) {
    // With an answer after 300 ms and a keep-alive every 50 ms, several comments fit into the
    // wait, even on a slow machine.
    start_paced(300ms, {}, mcp::HttpLimits{.event_stream_keep_alive = 50ms});
    auto const session = open_session();

    RawConnection lost(port);
    lost.send(post(rpc(2, "slow"), session).text());
    // Reads the priming event before closing: a client can resume only from an id it has received,
    // here "1/0".
    auto const opening = lost.read_until("retry: 3000\ndata: \n\n");
    EXPECT_NE(opening.find("id: 1/0\n"), std::string::npos) << opening;
    // Losing the connection does not cancel the request. The handler sleeps on, and its answer
    // goes to the stream that the next request resumes.
    lost.close();

    auto const resumed = exchange(port, get(session, "1/0"));
    EXPECT_EQ(resumed.status, 200u);
    auto const events = parse_events(resumed.body);
    // The number of keep-alive comments depends on timing, so only a lower bound is checked: the
    // retry hint in front and the answer at the end.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().retry, "3000");
    EXPECT_EQ(events.back().id, "1/1");
    EXPECT_EQ(events.back().data, R"({"jsonrpc":"2.0","id":2,"result":{"slept":true}})");
    // The quiet time before the answer was filled with keep-alive comments.
    EXPECT_TRUE(std::ranges::any_of(events, &SseEvent::comment));

    // Everything has been delivered: a client that resumes all the same
    // gets an event stream that ends after its retry hint.
    auto const delivered = exchange(port, get(session, "1/1"));
    EXPECT_EQ(delivered.status, 200u);
    EXPECT_EQ(delivered.header("content-type"), "text/event-stream");
    EXPECT_EQ(delivered.body, "retry: 3000\n\n");
    struct Case {
        std::string id;
        unsigned status;
    };
    // "7/0" is well formed but names a stream this session never had, hence 404. The other two
    // cannot be read as an event id, hence 400.
    for (auto const& each : {Case{"7/0", 404}, Case{"garbage", 400}, Case{"1/", 400}}) {
        SCOPED_TRACE(each.id);
        EXPECT_EQ(exchange(port, get(session, each.id)).status, each.status);
    }
}

TEST_F(HttpServerTest, IdleSessionsCloseAndAnsweredStreamsAreForgotten) {
    mcp::ServiceSettings settings;
    settings.sessions.keep_alive = 600ms;
    settings.sessions.stream_retention = 100ms;
    // A pace of zero answers "slow" right away, so the retention of its stream starts before the
    // sleep below.
    start_paced(0ms, settings);
    auto const session = open_session();
    exchange(port, post(rpc(2, "slow"), session));
    // 300 ms lies between the two limits: past the 100 ms for which a stream is kept, short of the
    // 600 ms after which the session closes. The 404 is thus due to the stream.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(exchange(port, get(session, "1/0")).status, 404u)
        << "the answered stream outlived its retention";

    // Longer than the 600 ms on its own, so it holds even if the resume attempt above counted as
    // use of the session.
    std::this_thread::sleep_for(900ms);
    EXPECT_EQ(exchange(port, post(rpc(3, "ping"), session)).status, 404u) << "the idle session stayed open";
}

TEST_F(HttpServerTest, ASessionAnswersAtMostItsCapacityOfRequestsAtOnce) {
    for (std::size_t capacity : {1u, 16u}) {
        SCOPED_TRACE(capacity);
        mcp::ServiceSettings settings;
        // The capacity limits the requests of one session that run together; those beyond it wait
        // their turn and are still answered.
        settings.sessions.channel_capacity = capacity;
        start_paced(200ms, settings);
        auto const session = open_session();
        // Each `exchange` blocks until its reply is complete, so requests that are to overlap need
        // a thread each.
        std::vector<std::thread> callers;
        for (int k = 0; k < 3; ++k)
            callers.emplace_back([&, k] { exchange(port, post(rpc(10 + k, "slow"), session)); });
        for (auto& caller : callers)
            caller.join();
        // With capacity 1 the three requests run one after another and the maximum stays 1. With
        // 16 nothing holds them back, and as each lasts 200 ms they overlap, which gives 3.
        EXPECT_EQ(paced->most(), capacity == 1 ? 1 : 3);
        // The fixture runs one server at a time, so this one has to stop and the token has to be
        // reset before the next round starts another.
        ASSERT_TRUE(stop());
        stop_token = {};
    }
}

TEST_F(HttpServerTest, StoppingEndsOpenStreamsAndReleasesThePort) {
    // An hour is far beyond the test's run, so the stream can end only because the server stops.
    start_paced(1h);
    auto const session = open_session();
    RawConnection waiting(port);
    waiting.send(post(rpc(2, "slow"), session).text());
    // Makes sure the answer is under way before the stop. Otherwise the test might only stop a
    // server that has not yet seen the request.
    waiting.read_until("retry: 3000\ndata: \n\n");

    EXPECT_TRUE(stop());
    // Returns once the server closes the connection, so an open stream left behind would show
    // here. The answer must not be in it, as the handler never finished.
    auto const rest = waiting.read_to_end();
    EXPECT_EQ(rest.find("\"slept\""), std::string::npos);

    EXPECT_TRUE(can_bind(port));
}

TEST_F(HttpServerTest, AtItsBoundOfConnectionsTheLongestWaitingMakesRoomForANewOne) {
    constexpr std::size_t bound = 8;
    start_merchant({}, mcp::HttpLimits{.max_connections = bound});
    // A local program holds connections open and sends nothing.
    std::vector<std::unique_ptr<RawConnection>> held;
    for (int k = 0; k < 40; ++k)
        held.push_back(std::make_unique<RawConnection>(port));

    // An agent still gets through, in the place of the longest waiting.
    EXPECT_TRUE(opens_session(port));
    // The new connection makes 41 in all. To stay at 8 the server must have closed 40 - 8 + 1 =
    // 33, those with index 0 to 32; the 7 left and the new one fill the bound.
    auto const closed = held.size() - bound + 1;
    for (std::size_t k = 0; k < closed; ++k)
        EXPECT_TRUE(held[k]->closed_by_server()) << k;
    // The newer ones are still there to be answered.
    for (auto k = closed; k < held.size(); ++k) {
        held[k]->send(post(initialize_request()).text());
        EXPECT_EQ(parse_response(held[k]->read_to_end()).status, 200u) << k;
    }
}

TEST_F(HttpServerTest, AConnectionThatWasAnsweredOutlastsAFloodOfNewOnes) {
    constexpr std::size_t bound = 3;
    start_merchant({}, mcp::HttpLimits{.max_connections = bound});
    RawConnection agent(port);
    auto opening = post(initialize_request());
    opening.keep_alive = true;
    agent.send(opening.text());
    // Reading to the last chunk makes sure that the server has answered this connection before the
    // flood begins, as its place depends on that.
    auto const session = parse_response(agent.read_until("0\r\n\r\n")).header("mcp-session-id");
    ASSERT_TRUE(session);
    agent.clear();

    // Another program opens connections and says nothing: they make room
    // among themselves, the oldest first.
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (int k = 0; k < 10; ++k)
        flood.push_back(std::make_unique<RawConnection>(port));
    // The agent takes one of the 3 places, so 2 of the 10 silent connections stay and 10 + 1 - 3 =
    // 8 are closed, the oldest first.
    auto const closed = flood.size() + 1 - bound;
    for (std::size_t k = 0; k < closed; ++k)
        EXPECT_TRUE(flood[k]->closed_by_server()) << k;

    // Sent on the agent's first connection, not a new one: an answer proves that it was never
    // closed.
    auto ping = post(rpc(2, "ping"), *session);
    ping.keep_alive = true;
    agent.send(ping.text());
    EXPECT_NE(agent.read_until("0\r\n\r\n").find(R"({"jsonrpc":"2.0","id":2,"result":{}})"),
              std::string::npos);
}

TEST_F(HttpServerTest, WhenEveryConnectionWasAnsweredTheBusiestMakesRoom) {
    start_merchant({}, mcp::HttpLimits{.max_connections = 2});
    auto keep_alive = [&](std::string body, std::optional<std::string> session) {
        auto request = post(std::move(body), std::move(session));
        request.keep_alive = true;
        return request;
    };
    // Reads one whole reply off a connection that stays open, then empties the buffer so that the
    // next call does not find the end of this reply.
    auto exchange_on = [](RawConnection& connection, RawRequest const& request) {
        connection.send(request.text());
        auto const reply = parse_response(connection.read_until("0\r\n\r\n"));
        connection.clear();
        return reply;
    };
    // The agent's connection has waited longest, the other was given more.
    RawConnection agent(port);
    auto const session =
        exchange_on(agent, keep_alive(initialize_request(), std::nullopt)).header("mcp-session-id");
    ASSERT_TRUE(session);
    RawConnection busy(port);
    // After this the busy connection has been given 4 requests and the agent's 1. Both are idle,
    // so the difference between them is the number of requests and how long they have waited.
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(exchange_on(busy, keep_alive(rpc(10 + k, "ping"), *session)).status, 200u);

    // A third connection at a bound of 2. Were waiting time the measure, the agent's would go, but
    // the one given more requests is closed.
    EXPECT_TRUE(opens_session(port));
    EXPECT_TRUE(busy.closed_by_server());
    EXPECT_EQ(exchange_on(agent, keep_alive(rpc(2, "ping"), *session)).status, 200u);
}

TEST_F(HttpServerTest, AConnectionThatIsBeingAnsweredKeepsItsPlace) {
    start_gated(mcp::HttpLimits{.max_connections = 2});
    auto const answering = answering_connection();
    // Sends nothing and is newer than the connection being answered. Going by age alone, the
    // server would close the other one.
    RawConnection waiting(port);
    // At the bound the waiting connection goes, older or not.
    auto const reply = exchange(port, post(initialize_request()));
    EXPECT_EQ(reply.status, 200u);
    EXPECT_TRUE(waiting.closed_by_server());
    // The gate stayed shut until now, so the first connection was being answered all the while
    // that room was made.
    gated->let_one_go();
    EXPECT_NE(answering->read_to_end().find(R"("result":{"slept":true})"), std::string::npos);
}

TEST_F(HttpServerTest, WhenEveryConnectionIsBeingAnsweredOneMakesRoomAndItsAnswerIsKept) {
    start_gated(mcp::HttpLimits{.max_connections = 2});
    std::vector<std::string> sessions;
    std::vector<std::unique_ptr<RawConnection>> answering;
    for (int k = 0; k < 2; ++k) {
        answering.push_back(answering_connection());
        // The helper overwrites `last_session`, so each id is copied before the next call.
        sessions.push_back(last_session);
    }
    // A new agent gets in all the same, in the place of the busier for its
    // time: of two given as many requests, the newer.
    EXPECT_TRUE(opens_session(port));
    EXPECT_TRUE(answering[1]->closed_by_server());

    // The answer it was waiting for is kept, to be resumed.
    gated->let_one_go();
    gated->let_one_go();
    std::string const answer = R"("result":{"slept":true})";
    EXPECT_NE(answering[0]->read_until(answer).find(answer), std::string::npos);
    // "1/0" is the priming event, the last thing the closed connection received. Whether the
    // answer is ready when this arrives or comes later, it is the last event of the resumed
    // stream.
    auto const resumed = exchange(port, get(sessions[1], "1/0"));
    EXPECT_EQ(resumed.status, 200u);
    EXPECT_EQ(parse_events(resumed.body).back().data, R"({"jsonrpc":"2.0","id":2,"result":{"slept":true}})");
}

TEST_F(HttpServerTest, AnAgentKeepsWorkingWhileEveryConnectionIsHeldBeingAnswered) {
    constexpr std::size_t bound = 4;
    start_gated(mcp::HttpLimits{.max_connections = bound});
    // The session is opened first, on a connection of its own. It does not depend on that
    // connection, so the calls below can use it from new ones.
    auto const agent = open_session();
    // Another program fills every place with requests that wait.
    std::vector<std::unique_ptr<RawConnection>> flood;
    for (std::size_t k = 0; k < bound; ++k)
        flood.push_back(answering_connection());
    for (int call = 0; call < 8; ++call) {
        SCOPED_TRACE(call);
        // Opens a new connection for each call while the flood holds its requests open. The ids
        // run from 10 to 17, so each reply is matched to its own call.
        auto const reply = exchange(port, post(rpc(10 + call, "ping"), agent));
        EXPECT_EQ(reply.status, 200u);
        EXPECT_EQ(parse_events(reply.body).back().data,
                  R"({"jsonrpc":"2.0","id":)" + std::to_string(10 + call) + R"(,"result":{}})");
    }
    // Lets the held requests finish, the ones whose connection was closed included. The four
    // permits are well within what the gate can hold.
    for (std::size_t k = 0; k < bound; ++k)
        gated->let_one_go();
}

TEST_F(HttpServerTest, TheAnswersKeptForResumingStayWithinTheirBoundInBytesOldestFirst) {
    // What one answered ping of these keeps, near enough: room for two and
    // a half of them.
    mcp::ResponseStream probe(10, 3000ms, true, 1);
    // The same text that the server sends for such a ping, so that the footprint measured here
    // matches that of the streams it will keep.
    probe.answer(R"({"jsonrpc":"2.0","id":10,"result":{}})");
    mcp::ServiceSettings settings;
    // Multiplied before it is divided, as these are whole numbers. Two streams fit and a third
    // does not; the half left over takes up small differences in size.
    settings.sessions.retained_bytes = probe.footprint() * 5 / 2;
    start_paced(0ms, settings);

    // Two sessions, their pings in turn: the bound holds for them together.
    std::vector<std::string> const sessions = {open_session(), open_session()};
    // Each exchange ends before the next begins, so the streams are kept in a known order: stream
    // 0 of both sessions, then stream 1 of both, then stream 2 of both.
    for (int round = 1; round <= 2; ++round)
        for (auto const& session : sessions)
            ASSERT_EQ(exchange(port, post(rpc(10 + round, "ping"), session)).status, 200u);

    struct Case {
        std::size_t session;
        std::string last_event;
        unsigned status; // 200: still known; 404: let go
    };
    // Room for two leaves the newest two, which are stream 2 of each session. Had the bound been
    // per session, stream 1 would be known as well. Resuming after "/1" asks for nothing more than
    // the stream's existence, since its answer has been delivered.
    std::vector<Case> const cases = {
        {0, "0/1", 404}, {1, "0/1", 404}, {0, "1/1", 404}, {1, "1/1", 404}, {0, "2/1", 200}, {1, "2/1", 200},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(std::to_string(each.session) + " " + each.last_event);
        EXPECT_EQ(exchange(port, get(sessions[each.session], each.last_event)).status, each.status);
    }
}

TEST_F(HttpServerTest, EveryReaderOfAStreamGetsItsEventsAndASessionFollowsOnlySoManyAtOnce) {
    mcp::ServiceSettings settings;
    // This counts the readers that resumed. The connection that made the request is not among
    // them, as it still gets the answer below beside two others.
    settings.sessions.followed_streams = 2;
    start_gated({}, settings);
    auto const answering = answering_connection();
    auto const session = last_session;
    auto resume = [&] {
        auto reader = std::make_unique<RawConnection>(port);
        reader->send(get(session, "1/0").text());
        // The retry hint shows that the server has taken up this reader. Without the wait the
        // three could be registered in another order, and the one closed would not be certain.
        reader->read_until("retry: 3000\n\n");
        return reader;
    };
    // Three resumes of the stream under way: the one followed longest is
    // ended for the third.
    std::vector<std::unique_ptr<RawConnection>> readers;
    for (int k = 0; k < 3; ++k)
        readers.push_back(resume());
    EXPECT_TRUE(readers[0]->closed_by_server());

    // The answer reaches the connection that asked and both readers left.
    gated->let_one_go();
    std::string const answer = R"(data: {"jsonrpc":"2.0","id":2,"result":{"slept":true}})";
    EXPECT_NE(answering->read_until(answer).find(answer), std::string::npos);
    for (std::size_t k = 1; k < readers.size(); ++k)
        EXPECT_NE(readers[k]->read_until(answer).find(answer), std::string::npos) << k;
}

TEST_F(HttpServerTest, ABatchOverItsBoundIsRefusedWholeAndAnAnswerOverTheStreamsBoundIsAnError) {
    mcp::ServiceSettings settings;
    settings.batch_limit = 3;
    // Room for a ping's answer, not for the list of tools.
    settings.sessions.stream_bytes = 1024;
    start_merchant(settings);
    // This version takes batches, and its streams have no priming event that would take up part of
    // the 1024 bytes.
    auto const session = open_session("2025-03-26");
    // The ids count up from 10, so a batch of 3 carries 10, 11 and 12 and each answer can be told
    // from the others.
    auto batch = [](int size, std::string const& method) {
        std::string body = "[";
        for (int k = 0; k < size; ++k)
            body += (k ? "," : "") + rpc(10 + k, method);
        return body + "]";
    };
    struct Case {
        std::string name;
        std::string body;
        unsigned status;
        std::vector<std::string> answers;
    };
    std::string const too_large =
        R"({"jsonrpc":"2.0","id":10,"error":{"code":-32603,"message":"Internal error: the answer is too large"}})";
    // A batch of 4 is refused with one error without an id, and none of its pings is answered. A
    // large answer, in contrast, costs just its own request: in the last case the ping with id 9
    // keeps its result, while the two lists turn into errors with their ids 10 and 11, so no
    // request is left without a reply.
    std::vector<Case> const cases = {
        {"at the bound",
         batch(3, "ping"),
         200,
         {R"({"jsonrpc":"2.0","id":10,"result":{}})", R"({"jsonrpc":"2.0","id":11,"result":{}})",
          R"({"jsonrpc":"2.0","id":12,"result":{}})"}},
        {"over the bound",
         batch(4, "ping"),
         400,
         {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: a batch holds at most 3 messages"}})"}},
        {"an answer larger than the stream may hold", rpc(10, "tools/list"), 200, {too_large}},
        {"after an answer too large, a small one",
         "[" + rpc(9, "ping") + "," + rpc(10, "tools/list") + "," + rpc(11, "tools/list") + "]",
         200,
         {R"({"jsonrpc":"2.0","id":9,"result":{}})", too_large,
          R"({"jsonrpc":"2.0","id":11,"error":{"code":-32603,"message":"Internal error: the answer is too large"}})"}},
    };
    for (auto const& each : cases) {
        SCOPED_TRACE(each.name);
        auto const reply = exchange(port, post(each.body, session));
        EXPECT_EQ(reply.status, each.status);
        std::vector<std::string> answers;
        if (reply.status == 200) {
            for (auto const& event : parse_events(reply.body))
                if (!event.data.empty()) answers.push_back(event.data);
        } else {
            answers.push_back(reply.body);
        }
        EXPECT_EQ(answers, each.answers);
    }
}

TEST_F(HttpServerTest, AtItsBoundOfSessionsTheOneIdleLongestIsClosedForANewOne) {
    mcp::ServiceSettings settings;
    settings.sessions.max_sessions = 3;
    start_paced(0ms, settings);
    std::vector<std::string> sessions = {open_session(), open_session(), open_session()};
    // The first is used again: the second is now idle longest.
    ASSERT_EQ(exchange(port, post(rpc(2, "ping"), sessions[0])).status, 200u);
    // The fourth session goes over the bound of 3. Without the ping above, the first session would
    // have been the one to close.
    sessions.push_back(open_session());

    // The body is checked too, as a client must be able to tell a lost session from a wrong path,
    // which also gives 404. The id is null although the request had one.
    auto const closed = exchange(port, post(rpc(3, "ping"), sessions[1]));
    EXPECT_EQ(closed.status, 404u);
    EXPECT_EQ(closed.body,
              R"({"jsonrpc":"2.0","id":null,"error":{"code":-32001,"message":"Session not found"}})");
    // Every session but the second still answers, the newest at index 3 included, so exactly one
    // was closed.
    for (auto k : {0, 2, 3})
        EXPECT_EQ(exchange(port, post(rpc(3, "ping"), sessions[k])).status, 200u) << k;
}
