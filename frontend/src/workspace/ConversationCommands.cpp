#include "workspace/ConversationCommands.h"

#include "database/ConversationQueries.h"
#include "messaging/SendClientMessage.h"
#include "uuid/TimeOrdered.h"

namespace storvane::workspace {

boost::asio::awaitable<bool> post_command(messaging::MessageClient client,
                                          std::shared_ptr<toast::ToastSink> toasts,
                                          std::int64_t conversation_id, domain::OutgoingMessage message) {
    auto sending = messaging::send_client_message(std::move(client), conversation_id, std::move(message));
    auto sent = co_await std::move(sending);
    if (!sent) toasts->push(std::move(sent.error().message));
    co_return sent.has_value();
}

boost::asio::awaitable<bool> post_to_account_conversation(database::Database database,
                                                          messaging::MessageClient client,
                                                          std::shared_ptr<toast::ToastSink> toasts,
                                                          std::string not_synchronized,
                                                          domain::OutgoingMessage message) {
    auto found = co_await database.run(&database::load_user_config_conversation_id);
    if (!found) {
        toasts->push(std::move(found.error().message));
        co_return false;
    }
    if (!*found) {
        toasts->push(std::move(not_synchronized));
        co_return false;
    }
    auto posting = post_command(std::move(client), std::move(toasts), **found, std::move(message));
    co_return co_await std::move(posting);
}

void send_store_command(ConversationCommands const& commands, domain::ClientMessageContent content) {
    commands.tasks.spawn([client = commands.client, toasts = commands.toasts,
                          conversation_id = commands.conversation_id,
                          content = std::move(content)]() -> boost::asio::awaitable<void> {
        auto posting = post_command(client, toasts, conversation_id, {uuid::new_time_ordered(), content});
        co_await std::move(posting);
    });
}

} // namespace storvane::workspace
