#include "auth/SessionRequests.h"

#include "domain/Payloads.h"
#include "http/Client.h"

namespace storvane::auth {

namespace net = boost::asio;

namespace {

constexpr std::string_view unreachable_text = "Unable to connect to the server.";
constexpr std::string_view invalid_reply_text = "The server response was invalid.";
constexpr std::string_view failed_text = "The request failed.";

// Sends one request with a client of its own.
net::awaitable<http::Result<http::Response>> send_once(SessionEndpoints const& endpoints,
                                                       http::Request request) {
    auto client = http::Client::create(endpoints.io, endpoints.timeouts, endpoints.proxy);
    if (!client) co_return std::unexpected(std::move(client.error()));
    auto sending = client->send(std::move(request));
    co_return co_await std::move(sending);
}

// The outcome of GET /auth/session by its reply; the body is never read.
SessionCheck judge_session_check(http::Result<http::Response> const& reply) {
    // A reply whose body failed still has its status.
    auto const status = reply ? std::optional<unsigned>(reply->status) : reply.error().status;
    if (!status)
        return reply.error().kind == http::ErrorKind::invalid_request ? SessionCheck::refused
                                                                      : SessionCheck::unchecked;
    // A server error, a request that took the service too long (408) or one
    // it had no room for (429) says nothing about the session itself.
    if ((*status >= 500 && *status <= 599) || *status == 408 || *status == 429)
        return SessionCheck::unchecked;
    return *status >= 400 && *status <= 499 ? SessionCheck::refused : SessionCheck::accepted;
}

} // namespace

net::awaitable<SessionCheck> check_session(SessionEndpoints endpoints, std::string token) {
    http::Request request;
    request.url = endpoints.base_url + "/auth/session";
    request.bearer_token = std::move(token);
    auto checking = send_once(endpoints, std::move(request));
    auto reply = co_await std::move(checking);
    co_return judge_session_check(reply);
}

net::awaitable<std::expected<domain::AuthResponse, std::string>>
request_session(SessionEndpoints endpoints, std::string path, std::string json_body) {
    http::Request request;
    request.method = http::Method::post;
    request.url = endpoints.base_url + "/" + path;
    request.json_body = std::move(json_body);
    auto requesting = send_once(endpoints, std::move(request));
    auto reply = co_await std::move(requesting);
    if (!reply) {
        auto const status = reply.error().status;
        if (!status) co_return std::unexpected(std::string(unreachable_text));
        // The service answered, but its body did not arrive whole.
        bool const accepted = *status >= 200 && *status <= 299;
        co_return std::unexpected(std::string(accepted ? invalid_reply_text : failed_text));
    }
    if (reply->is_success()) {
        auto session = domain::parse_auth_response(reply->body);
        if (!session) co_return std::unexpected(std::string(invalid_reply_text));
        co_return std::move(*session);
    }
    auto refusal = domain::parse_error_response(reply->body);
    if (!refusal || refusal->message.empty()) co_return std::unexpected(std::string(failed_text));
    co_return std::unexpected(std::move(refusal->message));
}

net::awaitable<void> end_session_at_service(SessionEndpoints endpoints, std::string token) {
    http::Request request;
    request.method = http::Method::post;
    request.url = endpoints.base_url + "/auth/logout";
    request.bearer_token = std::move(token);
    auto ending = send_once(endpoints, std::move(request));
    co_await std::move(ending);
}

} // namespace storvane::auth
