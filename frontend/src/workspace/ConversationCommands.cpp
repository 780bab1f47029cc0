#include "workspace/ConversationCommands.h"

#include "messaging/SendClientMessage.h"
#include "uuid/TimeOrdered.h"

namespace storvane::workspace {

void send_store_command(ConversationCommands const& commands, domain::ClientMessageContent content) {
    commands.tasks.spawn([client = commands.client, toasts = commands.toasts,
                          conversation_id = commands.conversation_id,
                          content = std::move(content)]() -> boost::asio::awaitable<void> {
        domain::OutgoingMessage message{uuid::new_time_ordered(), content};
        auto sending = messaging::send_client_message(client, conversation_id, std::move(message));
        auto sent = co_await std::move(sending);
        if (!sent) toasts->push(sent.error().message);
    });
}

} // namespace storvane::workspace
