#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "domain/ClientMessageContent.h"
#include "messaging/MessageClient.h"

namespace storvane::messaging {

// Why a command was not accepted, in words meant for the user as they stand.
struct SendError {
    std::string message;

    friend bool operator==(SendError const&, SendError const&) = default;
};

using SendStatus = std::expected<void, SendError>;

// Posts `message` into the conversation. Runs no pass: the command's effect
// comes back through the inbox. Takes no lock, so it goes out at once even
// while a pass runs. The caller resumes on its own executor.
//
// With g++ 12, build the message and the awaitable before the co_await:
//   auto sending = send_client_message(client, conversation_id, std::move(message));
//   auto sent = co_await std::move(sending);
boost::asio::awaitable<SendStatus> send_client_message(MessageClient client, std::int64_t conversation_id,
                                                       domain::OutgoingMessage message);

} // namespace storvane::messaging
