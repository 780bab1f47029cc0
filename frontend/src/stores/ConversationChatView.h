#pragma once

#include <vector>

#include "database/ConversationQueries.h"
#include "database/MemberQueries.h"
#include "domain/PlainEnums.h"
#include "ui/Node.h"

namespace storvane::stores {

// What a conversation view is given: the conversation as listed, the
// viewer's contacts (for titles and sender names) and the viewer's role.
struct ConversationChatProps {
    database::ConversationSummary conversation;
    std::vector<database::ConversationContact> contacts;
    domain::UserRole viewer_role = domain::UserRole::merchant;

    friend bool operator==(ConversationChatProps const&, ConversationChatProps const&) = default;
};

// How the store pages mount the chat of one conversation, which the
// provider workspace builds: the role shell provides this context with a
// function that returns the chat component for the props, e.g.
//   [](ConversationChatProps props) { return ui::component<ConversationChat>(std::move(props)); }
// The store pages key what it returns by the conversation id.
struct ConversationChatView {
    ui::Node (*mount)(ConversationChatProps props) = nullptr;
};

} // namespace storvane::stores
