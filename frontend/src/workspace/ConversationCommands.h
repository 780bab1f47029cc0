#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "domain/ClientMessageContent.h"
#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"
#include "ui/Tasks.h"

namespace storvane::workspace {

// What a component needs to send one-click commands into one conversation:
// its task scope (the sends end with the component), the client, the
// toasts and the conversation.
struct ConversationCommands {
    ui::TaskScope tasks;
    messaging::MessageClient client;
    std::shared_ptr<toast::ToastSink> toasts;
    std::int64_t conversation_id = 0;
};

// Posts `message` into the conversation; when it is not accepted, toasts
// the send's error text as it stands (the service's refusal or the fixed
// text of a failed request). True when the service accepted it. Success
// shows nothing: the command's effect comes back through the inbox. What
// the caller does with the answer (a busy flag, a kept retry id, a closed
// dialog) is its own.
//
//   auto posting = post_command(client, toasts, conversation_id, std::move(message));
//   bool const accepted = co_await std::move(posting);
boost::asio::awaitable<bool> post_command(messaging::MessageClient client,
                                          std::shared_ptr<toast::ToastSink> toasts,
                                          std::int64_t conversation_id, domain::OutgoingMessage message);

// The same into the user's own account conversation (user_config), looked
// up in the local tables first. When it cannot be found it toasts instead:
// the lookup's error text, or `not_synchronized` while the conversation is
// not projected yet.
boost::asio::awaitable<bool> post_to_account_conversation(database::Database database,
                                                          messaging::MessageClient client,
                                                          std::shared_ptr<toast::ToastSink> toasts,
                                                          std::string not_synchronized,
                                                          domain::OutgoingMessage message);

// Starts the send task of one command and returns at once: the task makes
// a new time-ordered message id and posts the command with post_command.
// No busy state, no retry.
//
//   send_store_command(commands, domain::client_message_content::DeleteStoreGroup{group.id});
void send_store_command(ConversationCommands const& commands, domain::ClientMessageContent content);

} // namespace storvane::workspace
