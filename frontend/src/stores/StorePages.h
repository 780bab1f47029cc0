#pragma once

#include <cstdint>
#include <vector>

#include "database/ConversationQueries.h"
#include "database/MemberQueries.h"
#include "domain/PlainEnums.h"
#include "stores/StoreArea.h"
#include "stores/Stores.h"
#include "ui/Node.h"

// The pages of one store, shared by the merchant and provider shells. They
// mount the chat of a conversation through the ConversationChatView context.
namespace storvane::stores {

// The work area of one store: the overview, the store's conversations, or
// for orders, products and tasks the set-up chat (store not active yet) or
// an empty panel. It keeps every conversation summary and contact of the
// user, loaded while it is mounted.
//
//   component<StoreWorkspacePage>({.store = record, .viewer_role = domain::UserRole::merchant,
//                                  .area = StoreArea::Overview})
struct StoreWorkspacePageProps {
    StoreRecord store;
    domain::UserRole viewer_role = domain::UserRole::merchant;
    StoreArea area = StoreArea::Overview;
    friend bool operator==(StoreWorkspacePageProps const&, StoreWorkspacePageProps const&) = default;
};
ui::Node StoreWorkspacePage(StoreWorkspacePageProps const& props);

// The empty panel of an active store's orders, products or tasks area.
struct StoreAreaEmptyProps {
    StoreArea area = StoreArea::Orders;
    friend bool operator==(StoreAreaEmptyProps const&, StoreAreaEmptyProps const&) = default;
};
ui::Node StoreAreaEmpty(StoreAreaEmptyProps const& props);

// The conversations of one store on the left, the selected one on the
// right. `conversations` is the user's whole list; the page keeps those of
// `store_id`.
struct StoreConversationsPageProps {
    std::vector<database::ConversationSummary> conversations;
    std::vector<database::ConversationContact> contacts;
    std::int64_t store_id = 0;
    bool loading = true;
    domain::UserRole viewer_role = domain::UserRole::merchant;
    friend bool operator==(StoreConversationsPageProps const&, StoreConversationsPageProps const&) = default;
};
ui::Node StoreConversationsPage(StoreConversationsPageProps const& props);

// The overview of one store: details, categories, and the team with the
// operations manager's tools.
struct StoreOverviewPageProps {
    StoreRecord store;
    friend bool operator==(StoreOverviewPageProps const&, StoreOverviewPageProps const&) = default;
};
ui::Node StoreOverviewPage(StoreOverviewPageProps const& props);

} // namespace storvane::stores
