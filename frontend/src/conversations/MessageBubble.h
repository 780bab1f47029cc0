#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "database/MemberQueries.h"
#include "domain/VisibleMessage.h"
#include "ui/Callback.h"
#include "ui/Event.h"
#include "ui/Node.h"
#include "uuid/Uuid.h"

namespace storvane::conversations {

// One message of a chat. It works out the sender label, the time and the
// side, then draws the bubble of the message's kind: a text bubble, the
// product-catalog card, a flow card, a special event card, or nothing for
// the kinds a chat does not show.
struct MessageBubbleProps {
    domain::VisibleMessage message;
    std::optional<uuid::Uuid> current_user_id; // the viewer, once known
    std::vector<database::ConversationMember> members;
    std::vector<database::ConversationContact> contacts;
    ui::Callback<void(ui::Event const&)> on_open_catalog; // the catalog card's click
    friend bool operator==(MessageBubbleProps const&, MessageBubbleProps const&) = default;
};
ui::Node MessageBubble(MessageBubbleProps const& props);

// "System" without an author or for an author who is not a member; else
// the member's display name ("Member" without a profile), " · " and the
// label of the member's role.
std::string message_sender_label(std::optional<uuid::Uuid> const& author,
                                 std::span<database::ConversationMember const> members);

// One keyed MessageBubble per message, in list order, each given copies of
// the lists.
std::vector<ui::Node> render_message_bubbles(std::span<domain::VisibleMessage const> messages,
                                             std::optional<uuid::Uuid> const& current_user_id,
                                             std::vector<database::ConversationMember> const& members,
                                             std::vector<database::ConversationContact> const& contacts,
                                             ui::Callback<void(ui::Event const&)> const& on_open_catalog);

} // namespace storvane::conversations
