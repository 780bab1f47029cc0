/*
 * Sends one GET and turns its outcome into either the body or one of the caller's three fixed
 * texts, keeping the underlying failure as the cause. The body is handed on unparsed.
 */
#include "database/SynchronizationFetch.h"

namespace storvane::database {

namespace net = boost::asio;

namespace {

// A status such as 302 is not a refusal, so its body goes to the caller like that of a 200.
bool is_refusal(unsigned status) {
    return status >= 400 && status <= 599;
}

std::unexpected<SyncError> fail(std::string_view text, std::string cause) {
    return std::unexpected(SyncError(std::string(text), std::move(cause)));
}

std::string status_cause(unsigned status) {
    return "the service answered with status " + std::to_string(status);
}

// Only a request that carried a token can mark the session as refused: a 401 to a member-profile
// request, sent without one, fails the step but says nothing about the session.
std::unexpected<SyncError> refusal(std::string_view text, unsigned status, bool with_token) {
    auto failure = fail(text, status_cause(status));
    failure.error().session_refused = with_token && (status == 401 || status == 403);
    return failure;
}

} // namespace

net::awaitable<SyncResult<std::string>> fetch_body(http::Client const& client, std::string url,
                                                   std::optional<std::string> bearer_token,
                                                   FetchTexts const& texts) {
    bool const with_token = bearer_token.has_value();
    http::Request request;
    request.method = http::Method::get;
    request.url = std::move(url);
    request.bearer_token = std::move(bearer_token);
    auto sending = client.send(std::move(request));
    auto reply = co_await std::move(sending);
    if (!reply) {
        // A failure after the status line means that a reply came and its
        // body could not be read: judged by its status like any reply.
        auto const& error = reply.error();
        if (!error.status) co_return fail(texts.unreachable, error.message);
        if (is_refusal(*error.status)) co_return refusal(texts.refused, *error.status, with_token);
        // For example, status 200 with a body that broke off: the service was reached and did not
        // refuse.
        co_return fail(texts.invalid, error.message);
    }
    if (is_refusal(reply->status)) co_return refusal(texts.refused, reply->status, with_token);
    co_return std::move(reply->body);
}

} // namespace storvane::database
