#pragma once

#include "domain/ClientMessageContent.h"
#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"
#include "ui/Tasks.h"

#include <cstdint>
#include <memory>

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

// Starts the send task of one command and returns at once: the task makes
// a new time-ordered message id, posts the command, and on failure toasts
// the send's error text as it stands. Success shows nothing: the command's
// effect comes back through the inbox. No busy state, no retry.
//
//   send_store_command(commands, domain::client_message_content::DeleteStoreGroup{group.id});
void send_store_command(ConversationCommands const& commands, domain::ClientMessageContent content);

} // namespace storvane::workspace
