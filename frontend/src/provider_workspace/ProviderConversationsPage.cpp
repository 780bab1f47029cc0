#include "provider_workspace/ProviderConversationsPage.h"

#include <algorithm>

#include "conversations/ConversationChat.h"
#include "database/MemberQueries.h"
#include "domain/PlainEnums.h"
#include "provider_workspace/ProviderContexts.h"
#include "ui/Component.h"
#include "ui/Hooks.h"
#include "workspace/SharedRows.h"

namespace storvane::provider_workspace {

namespace subject = domain::conversation_subject;

namespace {

std::string_view kind_label(domain::ConversationSubject const& conversation_subject) {
    if (workspace::subject_store_id(conversation_subject)) return "Team conversation";
    if (std::holds_alternative<subject::ProviderCertification>(conversation_subject))
        return "Review in progress";
    return "Contact conversation";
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
        side = workspace::conversation_list(listed, contacts, kind_label,
                                            selected != listed.end() ? &*selected : nullptr,
                                            workspace::ConversationRowIcon::badge, selected_conversation_id);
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
