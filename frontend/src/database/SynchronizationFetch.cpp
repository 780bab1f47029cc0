#include "database/SynchronizationFetch.h"

namespace storvane::database {

namespace net = boost::asio;

namespace {

bool is_refusal(unsigned status) {
    return status >= 400 && status <= 599;
}

std::unexpected<SyncError> fail(std::string_view text, std::string cause) {
    return std::unexpected(SyncError(std::string(text), std::move(cause)));
}

std::string status_cause(unsigned status) {
    return "the service answered with status " + std::to_string(status);
}

} // namespace

net::awaitable<SyncResult<std::string>> fetch_body(http::Client const& client, std::string url,
                                                   std::optional<std::string> bearer_token,
                                                   FetchTexts const& texts) {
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
        if (is_refusal(*error.status)) co_return fail(texts.refused, status_cause(*error.status));
        co_return fail(texts.invalid, error.message);
    }
    if (is_refusal(reply->status)) co_return fail(texts.refused, status_cause(reply->status));
    co_return std::move(reply->body);
}

} // namespace storvane::database
