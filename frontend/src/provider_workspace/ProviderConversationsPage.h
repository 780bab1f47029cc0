#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "database/ConversationQueries.h"
#include "ui/Node.h"
#include "ui/Signal.h"

namespace storvane::provider_workspace {

// The provider's business conversations on the left (contact
// conversations only while `contacts_only`), the chosen one's chat on the
// right. Reads ConversationsContext and ContactsContext.
//
//   component<ProviderConversationsPage>({.contacts_only = contacts_only})
struct ProviderConversationsPageProps {
    ui::Signal<bool> contacts_only;
    // Set when a sent certification application opened the page: the
    // filter goes to all conversations, and the first certification
    // conversation of a higher certification id is selected when it comes.
    std::optional<std::int64_t> application_after;
    friend bool operator==(ProviderConversationsPageProps const&,
                           ProviderConversationsPageProps const&) = default;
};
ui::Node ProviderConversationsPage(ProviderConversationsPageProps const& props);

// The summaries the list shows, in their order: the business conversations
// (database::is_contact_subject), only the contact conversations when
// `contacts_only`.
std::vector<database::ConversationSummary>
keep_listed_conversations(std::span<database::ConversationSummary const> summaries, bool contacts_only);

} // namespace storvane::provider_workspace
