#pragma once

#include "stores/ConversationChatView.h"
#include "ui/Node.h"

namespace storvane::conversations {

// One conversation: its title and member count, its messages, and while it
// is open the prompts and composer its viewer may use, with five dialogs.
// It loads its messages, members and the viewer's id itself (again after
// every change of the messages or members) and marks the conversation read.
// Show another conversation by mounting a new chat (key it by the id).
//
// Reads the contexts database::Database, database::ProjectionEvents,
// std::shared_ptr<toast::ToastSink> and messaging::MessageClient.
//
//   component<ConversationChat>({summary, contacts, domain::UserRole::provider}).key(summary.conversation_id)
ui::Node ConversationChat(stores::ConversationChatProps const& props);

// The chat as the store pages mount it: what a role shell puts into the
// stores::ConversationChatView context,
//   ui::use_context_provider<stores::ConversationChatView>(
//       [] { return stores::ConversationChatView{&conversations::mount_conversation_chat}; });
ui::Node mount_conversation_chat(stores::ConversationChatProps props);

} // namespace storvane::conversations
