#include "provider_workspace/ProviderConversationsPage.h"

#include "conversations/ConversationChat.h"
#include "database/MemberQueries.h"
#include "domain/PlainEnums.h"
#include "provider_workspace/ProviderContexts.h"
#include "ui/Component.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "workspace/SharedRows.h"

#include <algorithm>

namespace storvane::provider_workspace {

namespace subject = domain::conversation_subject;

namespace {

std::string_view kind_label(domain::ConversationSubject const& conversation_subject) {
    if (workspace::subject_store_id(conversation_subject)) return "Team conversation";
    if (std::holds_alternative<subject::ProviderCertification>(conversation_subject))
        return "Review in progress";
    return "Contact conversation";
}

ui::Node conversation_row(database::ConversationSummary const& summary,
                          std::span<ProviderContact const> contacts, bool selected,
                          ui::Signal<std::optional<std::int64_t>> const& selected_conversation_id) {
    return workspace::conversation_row_button(selected, summary.is_closed)
        .key(summary.conversation_id)
        .on_click(
            [selected_conversation_id, id = summary.conversation_id] { selected_conversation_id.set(id); })(
            ui::el("div").cls(
                "flex h-9 w-9 items-center justify-center rounded-xl bg-emerald-100 text-emerald-800")(
                ui::icon("badge-check", 18)),
            ui::el("div").cls("min-w-0 flex-1")(
                ui::el("p").cls("text-sm font-medium [overflow-wrap:anywhere]")(
                    workspace::conversation_display_title(summary, contacts)),
                ui::el("p").cls("mt-1 text-xs text-stone-500")(std::string(kind_label(summary.subject)))),
            summary.unread_count > 0
                ? ui::Node(ui::el("span").cls(
                      "min-w-5 rounded-full bg-emerald-700 px-1.5 py-0.5 text-center "
                      "text-[10px] font-semibold text-white")(std::to_string(summary.unread_count)))
                : ui::nothing(),
            summary.is_closed ? ui::icon("lock-keyhole", 15, "text-stone-400") : ui::nothing(),
            ui::icon("chevron-right", 16, "text-stone-300"));
}

} // namespace

std::vector<database::ConversationSummary>
keep_listed_conversations(std::span<database::ConversationSummary const> summaries, bool contacts_only) {
    std::vector<database::ConversationSummary> listed;
    for (auto const& summary : summaries)
        if (database::is_contact_subject(summary.subject) &&
            (!contacts_only || std::holds_alternative<subject::ProviderContact>(summary.subject)))
            listed.push_back(summary);
    return listed;
}

ui::Node ProviderConversationsPage(ProviderConversationsPageProps const& props) {
    auto const& conversations = ui::use_context<ConversationsContext>();
    auto const& contacts_context = ui::use_context<ContactsContext>();
    auto const selected_conversation_id = ui::use_signal(std::optional<std::int64_t>());
    auto const awaited_application = ui::use_signal(props.application_after);
    auto const filter_to_reset = ui::use_signal(props.application_after.has_value());
    // The application's conversation is no contact conversation: the page
    // opens on All, and selects it once the inbox has brought it.
    ui::use_effect([awaited_application, filter_to_reset, contacts_only = props.contacts_only,
                    selected_conversation_id, listed = conversations.conversations] {
        if (filter_to_reset.peek()) {
            filter_to_reset.set(false);
            contacts_only.set(false);
        }
        auto const after = awaited_application.peek();
        if (!after) return;
        // A conversation the provider picked meanwhile stays picked.
        if (selected_conversation_id.peek()) {
            awaited_application.set(std::nullopt);
            return;
        }
        for (auto const& summary : listed.peek())
            if (auto const* certification = std::get_if<subject::ProviderCertification>(&summary.subject);
                certification && certification->certification_id > *after) {
                selected_conversation_id.set(summary.conversation_id);
                awaited_application.set(std::nullopt);
                return;
            }
    });

    bool const contacts_only = props.contacts_only.get();
    auto const listed = keep_listed_conversations(conversations.conversations.get(), contacts_only);
    auto const& contacts = contacts_context.contacts.get();
    auto const selected_id = selected_conversation_id.get();
    auto const selected =
        selected_id ? std::ranges::find(listed, *selected_id, &database::ConversationSummary::conversation_id)
                    : listed.end();

    ui::Node side;
    if (conversations.loading.get() || contacts_context.loading.get()) {
        side = ui::el("p").cls("p-6 text-sm text-stone-400")("Loading conversations…");
    } else if (listed.empty()) {
        side =
            ui::el("div").cls("flex h-full min-h-80 flex-col items-center justify-center px-8 text-center")(
                ui::el("p").cls("text-sm font-medium text-stone-600")("No conversations yet"),
                ui::el("p").cls("mt-1 text-xs leading-5 text-stone-400")(
                    contacts_only
                        ? "Use the button above to add your first contact."
                        : "Certification reviews, contacts, and store collaboration will appear here."));
    } else {
        std::vector<ui::Node> rows;
        for (auto it = listed.begin(); it != listed.end(); ++it)
            rows.push_back(conversation_row(*it, contacts, it == selected, selected_conversation_id));
        side = ui::fragment(std::move(rows));
    }

    ui::Node chat;
    if (selected != listed.end())
        chat =
            ui::component<conversations::ConversationChat>({*selected, contacts, domain::UserRole::provider})
                .key(selected->conversation_id);
    else
        chat = ui::el("div").cls("flex min-h-[28rem] items-center justify-center text-sm text-stone-400")(
            "Select a conversation to view details");
    return workspace::conversation_split_layout(std::move(side), std::move(chat));
}

} // namespace storvane::provider_workspace
