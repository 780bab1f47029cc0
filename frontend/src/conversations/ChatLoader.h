#pragma once

#include <cstdint>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "conversations/ChatState.h"
#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "toast/ToastSink.h"

namespace storvane::conversations {

// The chat's conversation loader. Each pass reads the messages, the members
// and the viewer's own id of `conversation_id`; when all three read, writes
// them, clears `loading_messages` and then marks the conversation read (a
// failure toasted "Unable to update the conversation read status: ", and
// the mark written again at the next change heard of); when one fails,
// writes nothing and toasts "Unable to load the conversation: " with the
// first failure. Every pass clears `loading_messages`. Again after every accepted change of
// `changes` (messages and members; the read marker's own change is not
// followed), until the subscription ends: the whole pass when a row of the
// conversation came since its messages were read (or they were not), the
// members and the viewer's id alone when only members changed, else none.
boost::asio::awaitable<void> run_conversation_loader(ChatState state, database::Database database,
                                                     database::ProjectionEvents events,
                                                     std::shared_ptr<toast::ToastSink> toasts,
                                                     std::int64_t conversation_id,
                                                     database::ProjectionChangeReceiver changes);

// The chat's category loader: one read of the category cache into
// `product_categories`; a failure leaves the list empty, silently.
boost::asio::awaitable<void> run_chat_category_loader(ChatState state, database::Database database);

// The chat's hook: starts both loaders as tasks of the chat, the first one
// subscribed to messages and members before its first read.
void use_chat_loaders(ChatState const& state, std::int64_t conversation_id);

} // namespace storvane::conversations
