/*
 * Drives the HTTP client against a real test service on the loopback interface and checks what a
 * caller sees: replies unchanged, failures sorted by kind, deadlines kept and no token in an error
 * message. Requests run through the fixture's runner, which blocks the test until the coroutine
 * has finished. The service records what reached it, so a test can also check what was sent, or
 * that nothing was. Connection failures that the service cannot play are set up with bare sockets.
 */
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "ClientFixture.h"
#include "support/ReplyGate.h"

using namespace storvane;
using namespace storvane::http;
using namespace storvane::http::testing;
using test_support::Access;
using test_support::Fault;
using test_support::ServiceReply;
using test_support::ServiceRequest;
namespace net = boost::asio;
using namespace std::chrono_literals;

namespace {

// The id is also the last digit of the UUID, after eleven zeros in its final group of twelve, so
// inbox_id must be a single digit for the UUID to keep its length.
std::string message_json(int inbox_id) {
    return R"({"inbox_id":)" + std::to_string(inbox_id) + R"(,"id":"0190a4c1-0000-7000-8000-00000000000)" +
           std::to_string(inbox_id) +
           R"(","conversation_id":1,"author_user_id":null,"content":{"type":"x"},)" +
           R"("created_at":"2024-05-01T10:00:00Z"})";
}

// A port where nothing listens: bound, then closed again.
std::uint16_t closed_port(net::io_context& io) {
    // Port 0 lets the system choose a free port, so the number is known only after the bind and
    // must be read before the close.
    net::ip::tcp::acceptor acceptor(io, {net::ip::make_address_v4("127.0.0.1"), 0});
    auto const port = acceptor.local_endpoint().port();
    acceptor.close();
    return port;
}

// A listener whose accept queue is full and which never accepts: the next
// connection attempt gets no answer at all.
struct Unanswering {
    explicit Unanswering(net::io_context& io) : acceptor(io), filler(io) {
        net::ip::tcp::endpoint const endpoint(net::ip::make_address_v4("127.0.0.1"), 0);
        acceptor.open(endpoint.protocol());
        acceptor.bind(endpoint);
        // The smallest backlog there is, so that the one connection made by filler is enough to
        // occupy it.
        acceptor.listen(0);
        // Must follow listen, or the connection would be refused. The system completes it without
        // an accept, so this blocking call returns.
        filler.connect(acceptor.local_endpoint());
    }
    std::string url() const {
        return "http://127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()) + "/";
    }

    // Both sockets have to stay open for as long as the test waits: closing the listener would
    // turn the silence into a refusal, and closing filler gives up the connection that holds its
    // place.
    net::ip::tcp::acceptor acceptor;
    net::ip::tcp::socket filler;
};

} // namespace

class HttpClient : public ClientFixture {};

TEST_F(HttpClient, GetCarriesTheBearerAndResumesOnTheCallersExecutor) {
    ASSERT_TRUE(service->add_messages({message_json(1), message_json(2)}));
    auto client = client_with(Timeouts::whole_request(10s));
    bool resumed_on_caller = false;
    auto request = get("/message-sync?after_inbox_id=0&limit=1");
    // The coroutine refers to the lambda's captures, so the lambda is kept in a named variable
    // that outlives the run; calling a temporary one would leave them dangling.
    auto task = [&]() -> net::awaitable<Result<Response>> {
        auto response = co_await client.send(request);
        // Asked right after the co_await, on whatever thread resumed the coroutine: the client
        // does its work on runner.io(), but the caller must continue on its own context.
        resumed_on_caller = runner.caller_context().get_executor().running_in_this_thread();
        co_return response;
    };
    auto response = runner.run(task());

    ASSERT_TRUE(response) << response.error().message;
    EXPECT_TRUE(resumed_on_caller);
    EXPECT_EQ(response->status, 200u);
    EXPECT_EQ(response->header("CONTENT-TYPE"), "application/json");
    // With two messages stored and limit=1, the page holds message 1, points to inbox id 1 and
    // reports more. Only the start of the body is compared, since other fields follow.
    EXPECT_TRUE(response->body.starts_with(R"({"items":[)" + message_json(1) +
                                           R"(],"next_inbox_id":1,"has_more":true,)"))
        << response->body;
    auto const seen = service->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/api/v3/message-sync?after_inbox_id=0&limit=1");
    EXPECT_EQ(seen[0].authorization, std::string("Bearer ") + token);
    // A request without a body must not announce a content type; PostSendsItsJsonBody checks the
    // opposite.
    EXPECT_EQ(seen[0].content_type, std::nullopt);
}

TEST_F(HttpClient, PostSendsItsJsonBody) {
    std::string const body = R"({"id":"0190a4c1-0000-7000-8000-000000000001","content":{"type":"ping"}})";
    auto response =
        send(Request{Method::post, service->base_url() + "/conversations/42/messages", token, body});
    ASSERT_TRUE(response) << response.error().message;
    EXPECT_EQ(response->status, 204u);
    EXPECT_EQ(response->body, "");
    auto const posts = service->posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].conversation_id, 42);
    // Compared as text, not as parsed JSON: the client must pass the body on byte for byte.
    EXPECT_EQ(posts[0].body, body);
    EXPECT_EQ(service->requests().at(0).content_type, "application/json");
}

// Every final status comes back as it is: nothing is followed, retried or
// turned into an error.
TEST_F(HttpClient, StatusesAreReportedAsTheyCame) {
    // Echoes the path parameter as a JSON string, so a reply of "7" shows that both the method and
    // the path arrived.
    service->add_route("DELETE", "/api/v3/things/{}", Access::bearer, [](ServiceRequest const& request) {
        return ServiceReply::json(200, '"' + request.params[0] + '"');
    });
    service->add_route("GET", "/api/v3/moved", Access::open, [](ServiceRequest const&) {
        auto reply = ServiceReply::empty(301);
        return reply;
    });
    // Faults are tied to a path and answer in place of a route, so these three paths need no route
    // of their own.
    service->set_fault("/api/v3/refused",
                       Fault::error_response(400, "invalid_command", "The store is not active."));
    service->set_fault("/api/v3/conflict", Fault::error_status(409));
    service->set_fault("/api/v3/broken", Fault::malformed_body(500));

    struct Case {
        char const* name;
        Request request;
        unsigned status;
        std::string body;
    };
    auto const base = service->base_url();
    Case const cases[] = {
        {"error response",
         {Method::get, base + "/refused", token},
         400,
         R"({"code":"invalid_command","message":"The store is not active."})"},
        {"empty error", {Method::get, base + "/conflict", token}, 409, ""},
        {"malformed body", {Method::get, base + "/broken", token}, 500, R"({"items": [ this is not JSON)"},
        {"redirect", {Method::get, base + "/moved", std::nullopt}, 301, ""},
        {"missing token",
         {Method::get, base + "/admin/contact-inquiries", std::nullopt},
         401,
         R"({"code":"unauthorized","message":"missing or invalid bearer token"})"},
        {"wrong token",
         {Method::get, base + "/admin/contact-inquiries", "other"},
         401,
         R"({"code":"unauthorized","message":"missing or invalid bearer token"})"},
        {"unknown path",
         {Method::get, base + "/nothing-here", token},
         404,
         R"({"code":"not_found","message":"no route for GET /api/v3/nothing-here"})"},
        {"bodyless post", {Method::post, base + "/auth/logout", token}, 204, ""},
        {"delete", {Method::delete_, base + "/things/7", token}, 200, R"("7")"},
    };
    // One client serves all the cases, so an error reply must also leave it fit for the next
    // request.
    auto client = client_with(Timeouts::whole_request(10s));
    for (auto const& c : cases) {
        auto response = send(client, c.request);
        ASSERT_TRUE(response) << c.name << ": " << response.error().message;
        EXPECT_EQ(response->status, c.status) << c.name;
        EXPECT_EQ(response->body, c.body) << c.name;
    }
    // Nine cases must leave nine requests; a retry after the 500 or the 409 would make it ten.
    EXPECT_EQ(service->requests().size(), std::size(cases)) << "one request each, no redirect followed";
}

// The failures a caller must tell apart: a time-out, a dropped connection,
// and whether the reply's status had arrived first.
TEST_F(HttpClient, TransportFailuresAreClassified) {
    struct Case {
        char const* name;
        Fault fault;
        ErrorKind kind;
        std::optional<unsigned> status;
    };
    // The status is expected only where the fault strikes inside the body, after the reply's head
    // has arrived: 200 there, nothing where no answer began.
    Case const cases[] = {
        {"slow answer", Fault::slow(5s), ErrorKind::timed_out, std::nullopt},
        {"stalled body", Fault::stalled_mid_body(5s), ErrorKind::timed_out, 200u},
        {"dropped before answering", Fault::dropped(), ErrorKind::connection_closed, std::nullopt},
        {"dropped inside the body", Fault::dropped_mid_body(), ErrorKind::connection_closed, 200u},
    };
    ASSERT_TRUE(service->add_messages({message_json(1), message_json(2), message_json(3)}));
    // 400 ms is far below the 5 s of the slow faults, and the 3 s bound further down lies between
    // the two, so waiting out the fault cannot pass as a time-out.
    auto client = client_with(Timeouts::whole_request(400ms));
    for (auto const& c : cases) {
        // Replaces the fault of the previous case on the same path, so the cases have to run one
        // after the other.
        service->set_fault("/api/v3/message-sync", c.fault);
        auto const started = std::chrono::steady_clock::now();
        auto response = send(client, get("/message-sync?after_inbox_id=0"));
        auto const took = std::chrono::steady_clock::now() - started;
        ASSERT_FALSE(response) << c.name;
        EXPECT_EQ(response.error().kind, c.kind) << c.name << ": " << response.error().message;
        EXPECT_EQ(response.error().status, c.status) << c.name;
        EXPECT_LT(took, 3s) << c.name << ": the deadline must cut the wait short";
        expect_no_secret(response.error());
    }
}

TEST_F(HttpClient, RefusedConnectionIsNotATimeOut) {
    // Never run: the listener only uses blocking calls, and the request itself goes through the
    // fixture's runner.
    net::io_context io;
    auto const port = closed_port(io);
    auto response =
        send(Request{Method::get, "http://127.0.0.1:" + std::to_string(port) + "/api/v3/x", token});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::connection_refused) << response.error().message;
    EXPECT_FALSE(response.error().timed_out());
    // The address belongs in the message so that a user can tell which server refused; the token
    // does not.
    EXPECT_NE(response.error().message.find("127.0.0.1:" + std::to_string(port)), std::string::npos);
    expect_no_secret(response.error());
}

TEST_F(HttpClient, UnresolvableHostIsANameResolutionFailure) {
    // The .invalid domain is reserved and never resolves. With no deadline set, the failure can
    // only come from the lookup and not from a time-out.
    auto response =
        send(client_with(Timeouts::none()), Request{Method::get, "http://storvane-test.invalid/", token});
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::name_resolution) << response.error().message;
    expect_no_secret(response.error());
}

// A host that never answers the connection: the connect deadline strikes
// long before the whole-request one, and without a connect deadline the
// whole-request one still bounds the wait.
TEST_F(HttpClient, ConnectDeadlineAndWholeDeadlineBothBoundTheConnection) {
    net::io_context io;
    Unanswering silent(io);
    // The first pair would take 30 s if its connect deadline were ignored, and the second has no
    // connect deadline at all. Both must end within the 5 s checked below.
    for (auto const timeouts : {Timeouts::connect_and_whole(300ms, 30s), Timeouts::whole_request(300ms)}) {
        auto const started = std::chrono::steady_clock::now();
        auto response = send(client_with(timeouts), Request{Method::get, silent.url(), token});
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().kind, ErrorKind::timed_out) << response.error().message;
        // The connect deadline covers the lookup too, which a loaded machine
        // can stretch past it.
        auto const& message = response.error().message;
        EXPECT_TRUE(message.starts_with("connecting to 127.0.0.1:") ||
                    message.starts_with("resolving 127.0.0.1"))
            << message;
        EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    }
}

TEST_F(HttpClient, HeaderValueWithAControlCharacterIsRefusedBeforeSending) {
    // The length is given for the string with a zero byte because a plain literal would end at
    // that byte and arrive as a harmless abc.
    for (auto const& bad :
         std::vector<std::string>{"abc\ndef", "abc\rdef", std::string("abc\0def", 7), "abc\x7f"}) {
        auto response = send(Request{Method::get, service->base_url() + "/auth/session", bad});
        ASSERT_FALSE(response);
        EXPECT_EQ(response.error().kind, ErrorKind::invalid_request);
        // The refused value is a credential, so the error may not quote even the part before the
        // bad character.
        EXPECT_EQ(response.error().message.find("abc"), std::string::npos) << response.error().message;
    }
    EXPECT_TRUE(service->requests().empty());
    auto tab = send(Request{Method::get, service->base_url() + "/auth/session", "abc\tdef"});
    ASSERT_TRUE(tab) << "a horizontal tab is allowed in a header value";
    // The token is wrong, so 401 is the right answer, and it proves that the request was sent and
    // not refused by the client.
    EXPECT_EQ(tab->status, 401u);
}

TEST_F(HttpClient, CancellingTheCallerDropsTheRequest) {
    // The service never answers; the caller gives up once it has asked.
    auto const reply = std::make_shared<test_support::ReplyGate>();
    service->set_fault("/api/v3/auth/session", Fault::held(reply));
    // No deadline, so cancelling is the only thing that can end the wait.
    auto client = client_with(Timeouts::none());
    // Waits until the service has received the request before cancelling. Cancelling sooner could
    // end it while still connecting, which would not test a request in flight.
    auto response =
        runner.run_cancelled_when(client.send(get("/auth/session")), [&] { return reply->arrivals() == 1; });
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind, ErrorKind::cancelled) << response.error().message;
}

TEST_F(HttpClient, ReplyBodyOverTheLimitIsRefused) {
    std::string const content(1000, 'x');
    // The same 1000 bytes are offered in two ways, because a chunked HTTP reply announces no total
    // length and its excess can only be noticed while reading.
    service->set_download("sized", content, false);
    service->set_download("chunked", content, true);
    auto client = client_with(Timeouts::whole_request(10s));
    for (auto const* name : {"sized", "chunked"}) {
        Request request{Method::get, service->download_url(name)};
        // The limit is tried at 1000, which must pass, and then at 999, which must fail, so an
        // off-by-one in either direction shows.
        request.body_limit = content.size();
        auto exact = send(client, request);
        ASSERT_TRUE(exact) << name << ": the limit is inclusive: " << exact.error().message;
        EXPECT_EQ(exact->body, content);

        request.body_limit = content.size() - 1;
        auto over = send(client, request);
        ASSERT_FALSE(over) << name;
        EXPECT_EQ(over.error().kind, ErrorKind::body_too_large) << name << ": " << over.error().message;
        // A reply came: its status was read before its body was refused.
        EXPECT_EQ(over.error().status, std::optional<unsigned>(200)) << name;
    }
}

TEST_F(HttpClient, ParallelRequestsFromManyCoroutines) {
    constexpr int count = 24;
    // Each user has a different name, so a reply handed to the wrong request would show in the
    // comparison at the end.
    for (int i = 1; i <= count; ++i)
        service->set_profile("user-" + std::to_string(i),
                             R"({"display_name":"U)" + std::to_string(i) + R"("})");
    auto client = client_with(Timeouts::whole_request(10s));
    // Sized in advance, so each completion writes to its own slot and the vector never moves. An
    // empty slot after the run means that a request did not finish.
    std::vector<std::optional<Result<Response>>> results(count);
    for (int i = 0; i < count; ++i) {
        auto request = client.send(get("/users/user-" + std::to_string(i + 1)));
        // The index is captured by value because the loop has moved on by the time a reply
        // arrives; the results are captured by reference and outlive the drain below.
        net::co_spawn(
            runner.caller_context(), std::move(request),
            [&results, i](std::exception_ptr, Result<Response> result) { results[i] = std::move(result); });
    }
    // The requests finish here, so the results may not be read any earlier.
    runner.drain();
    for (int i = 0; i < count; ++i) {
        // Checks first that the completion ran and then that the request succeeded; only then may
        // the body be read.
        ASSERT_TRUE(results[i] && *results[i]) << i;
        EXPECT_EQ((*results[i])->body, R"({"display_name":"U)" + std::to_string(i + 1) + R"("})");
    }
}
