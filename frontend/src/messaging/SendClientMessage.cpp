/*
 * Posts one message to a conversation and reduces each outcome to success or a text for the user.
 * It sends once and doesn't retry; the caller decides whether to try again.
 */
#include "messaging/SendClientMessage.h"

#include "domain/Payloads.h"

namespace storvane::messaging {

namespace net = boost::asio;

namespace {

constexpr std::string_view timed_out_text = "The request timed out. Try again.";
constexpr std::string_view unreachable_text = "Unable to connect to the server.";
constexpr std::string_view unsendable_text = "Unable to send the message.";

std::unexpected<SendError> refuse(std::string_view text) {
    return std::unexpected(SendError{std::string(text)});
}

} // namespace

net::awaitable<SendStatus> send_client_message(MessageClient client, std::int64_t conversation_id,
                                               domain::OutgoingMessage message) {
    http::Request request;
    request.method = http::Method::post;
    request.url =
        client.settings().base_url + "/conversations/" + std::to_string(conversation_id) + "/messages";
    request.bearer_token = client.session_token();
    std::string body;
    domain::write_outgoing_message(body, message);
    request.json_body = std::move(body);

    auto sending = client.http().send(std::move(request));
    auto reply = co_await std::move(sending);
    // No complete reply came back. If a status did arrive, it decides the outcome: a 201 whose
    // body broke off still counts as sent, since reporting a failure would invite a duplicate,
    // while a 500 gives the general text. Without a status, only a timeout is told apart.
    if (!reply) {
        auto const& error = reply.error();
        // A failure after the status line: the service has answered.
        if (error.status) {
            if (*error.status >= 200 && *error.status <= 299) co_return SendStatus{};
            co_return refuse(unsendable_text);
        }
        co_return refuse(error.timed_out() ? timed_out_text : unreachable_text);
    }
    if (reply->is_success()) co_return SendStatus{};
    // The service's own message is passed on if the body parses; otherwise the general text stands
    // in.
    auto refusal = domain::parse_error_response(reply->body);
    if (!refusal) co_return refuse(unsendable_text);
    co_return std::unexpected(SendError{std::move(refusal->message)});
}

} // namespace storvane::messaging
