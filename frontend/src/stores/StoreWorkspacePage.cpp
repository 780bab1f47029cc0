/*
 * Renders the work area of one store and the empty panels of its areas. StoreWorkspacePage makes
 * the signals for summaries, contacts and loading, has a page loader on two projection topics fill
 * them, and then picks what to show by area. Overview and Conversations have pages of their own;
 * for the other areas wanted_subject names a conversation, and the outcome is a waiting line, an
 * empty panel or the set-up chat.
 */
#include <algorithm>

#include "stores/ConversationChatView.h"
#include "stores/StoreLoaders.h"
#include "stores/StorePages.h"
#include "ui/Component.h"
#include "ui/Hooks.h"
#include "workspace/PageLoader.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::stores {

using workspace::use_database;
using workspace::use_page_loader;

namespace {

namespace subject = domain::conversation_subject;

// The conversation that an orders, products or tasks area is about: the
// area's own conversation once the store is active; before, whatever the
// area, the store's set-up conversation.
domain::ConversationSubject wanted_subject(StoreRecord const& store, StoreArea area,
                                           std::vector<database::ConversationSummary> const& conversations) {
    // Example: an active store 7 with the Products area wants StoreListings{7}. The same store
    // still in set-up, with its conversation 42 in the list, wants the subject of 42 for each of
    // these areas.
    if (store.status == database::StoreSetupStatus::active) {
        switch (area) {
        case StoreArea::Orders:
            return subject::StoreOrders{store.store_id};
        case StoreArea::Products:
            return subject::StoreListings{store.store_id};
        default:
            return subject::StoreTasks{store.store_id};
        }
    }
    auto own = std::ranges::find(conversations, store.conversation_id,
                                 &database::ConversationSummary::conversation_id);
    if (own != conversations.end()) return own->subject;
    // The store's own conversation is not in the list, for example because nothing has loaded yet.
    // If no summary has the build subject either, the page stays on its waiting line.
    return subject::BuildStore{store.store_id};
}

ui::Node framed(ui::Node content) {
    return ui::el("section").cls("flex h-full min-h-0 flex-col")(
        ui::el("div").cls("min-h-0 flex-1")(std::move(content)));
}

} // namespace

ui::Node StoreAreaEmpty(StoreAreaEmptyProps const& props) {
    // The task texts are also the fallback: an area without a case below keeps them.
    char const* title = "No tasks yet";
    char const* description = "Tasks created by the operations manager will appear here.";
    switch (props.area) {
    case StoreArea::Orders:
        title = "No orders yet";
        description = "Platform orders will appear here when they enter the store.";
        break;
    case StoreArea::Products:
        title = "No products yet";
        description = "Published products and their operating status will appear here.";
        break;
    case StoreArea::Conversations:
        title = "No conversations yet";
        description = "The store team can start collaborating here.";
        break;
    default:
        break;
    }
    return ui::el("div").cls("flex h-full items-center justify-center bg-[#f7f8f5]")(
        ui::el("div").cls("text-center")(ui::el("h3").cls("text-base font-semibold")(title),
                                         ui::el("p").cls("mt-2 text-sm text-stone-500")(description)));
}

ui::Node StoreWorkspacePage(StoreWorkspacePageProps const& props) {
    StoreWorkspaceData data{ui::use_signal(std::vector<database::ConversationSummary>()),
                            ui::use_signal(std::vector<database::ConversationContact>()),
                            ui::use_signal(true)};
    auto database = use_database();
    // The loader is set up before the branches on the area, so it runs on each render and the
    // loaded lists stay when the area changes.
    use_page_loader(
        {database::ProjectionTopic::Conversations, database::ProjectionTopic::ConversationMembers},
        [data, database](database::ProjectionChangeReceiver changes) {
            return load_store_workspace(data, database, std::move(changes));
        });
    auto const& store = props.store;
    // The overview's loader and commands keep the conversation it mounted
    // with: a store whose conversation changes (its configuration replaces
    // its build conversation) gets a fresh overview.
    if (props.area == StoreArea::Overview)
        return ui::component<StoreOverviewPage>({store}).key(std::to_string(store.store_id) + "/" +
                                                             std::to_string(store.conversation_id));
    auto const& conversations = data.conversations.get();
    if (props.area == StoreArea::Conversations)
        return framed(
            ui::component<StoreConversationsPage>(
                {conversations, data.contacts.get(), store.store_id, data.loading.get(), props.viewer_role})
                .key(store.store_id));
    auto const wanted = wanted_subject(store, props.area, conversations);
    // Searched by subject, not by id: an active store's area knows what its conversation is about,
    // but the store record holds only the store's own conversation id.
    auto found = std::ranges::find(conversations, wanted, &database::ConversationSummary::subject);
    if (found == conversations.end())
        return framed(ui::el("div").cls("flex h-full items-center justify-center text-sm text-stone-400")(
            "Preparing the store workspace…"));
    // An active store gets its empty panel only once the area's conversation is in the list; until
    // then it shows the waiting line as well.
    if (store.status == database::StoreSetupStatus::active)
        return framed(ui::component<StoreAreaEmpty>({props.area}));
    auto const& chat = ui::use_context<ConversationChatView>();
    return framed(chat.mount({*found, data.contacts.get(), props.viewer_role}).key(found->conversation_id));
}

} // namespace storvane::stores
