#pragma once

#include "conversations/ChatState.h"
#include "conversations/ConversationActions.h"
#include "ui/Node.h"
#include "workspace/ConversationCommands.h"

// The five dialogs of the chat, drawn over its whole area while their
// signals ask for them, in this order (the later ones on top): member
// list, invitation answer, category catalog, operations-manager selection,
// service-agreement form. Each holds the keyboard while it is shown
// (workspace::modal_dialog), the topmost one when several are.
namespace storvane::conversations {

// The invitation answer is shown while the chat still offers the pending
// invitation (`prompts`; `offered` asks the same of the latest render).
ui::Node render_chat_dialogs(ChatState const& state, ChatPrompts const& prompts,
                             workspace::ConversationCommands const& commands,
                             InvitationOffered const& offered);

} // namespace storvane::conversations
