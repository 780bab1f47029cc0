#include <algorithm>

#include "stores/ConversationChatView.h"
#include "stores/StorePages.h"
#include "ui/Hooks.h"
#include "workspace/SharedRows.h"

namespace storvane::stores {

using workspace::conversation_split_layout;
using workspace::keep_store_conversations;

namespace {

namespace subject = domain::conversation_subject;

std::string_view kind_label(domain::ConversationSubject const& conversation_subject) {
    if (std::holds_alternative<subject::BuildStore>(conversation_subject)) return "Store setup and planning";
    if (std::holds_alternative<subject::StoreConfig>(conversation_subject))
        return "Team and store configuration";
    if (std::holds_alternative<subject::StoreDefault>(conversation_subject))
        return "Daily store collaboration";
    if (std::holds_alternative<subject::StoreOrders>(conversation_subject)) return "Order collaboration";
    if (std::holds_alternative<subject::StoreListings>(conversation_subject)) return "Product collaboration";
    return "Task collaboration";
}

} // namespace

ui::Node StoreConversationsPage(StoreConversationsPageProps const& props) {
    auto selected_conversation_id = ui::use_signal(std::optional<std::int64_t>());
    auto const store_conversations = keep_store_conversations(props.conversations, props.store_id);
    auto const selected_id = selected_conversation_id.get();
    auto const selected = selected_id ? std::ranges::find(store_conversations, *selected_id,
                                                          &database::ConversationSummary::conversation_id)
                                      : store_conversations.end();

    ui::Node side;
    if (props.loading) {
        side = ui::el("p").cls("p-6 text-sm text-stone-400")("Loading store conversations…");
    } else if (store_conversations.empty()) {
        side =
            ui::el("div").cls("flex h-full min-h-80 flex-col items-center justify-center px-8 text-center")(
                ui::el("p").cls("text-sm font-medium text-stone-600")("No store conversations yet"),
                ui::el("p").cls("mt-1 text-xs leading-5 text-stone-400")(
                    "Store setup and later team conversations will appear here."));
    } else {
        side =
            workspace::conversation_list(store_conversations, props.contacts, kind_label,
                                         selected != store_conversations.end() ? &*selected : nullptr,
                                         workspace::ConversationRowIcon::messages, selected_conversation_id);
    }

    ui::Node main;
    if (selected != store_conversations.end()) {
        auto const& chat = ui::use_context<ConversationChatView>();
        main = chat.mount({*selected, props.contacts, props.viewer_role}).key(selected->conversation_id);
    } else {
        main =
            ui::el("div").cls("flex h-full min-h-[28rem] items-center justify-center text-sm text-stone-400")(
                "Select a store conversation to view details");
    }
    return conversation_split_layout(std::move(side), std::move(main));
}

} // namespace storvane::stores
