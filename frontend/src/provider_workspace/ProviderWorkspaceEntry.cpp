/*
 * Composes the provider's whole screen, a sidebar next to the page being shown, and owns the state
 * they share. On each render `ProviderWorkspace` first runs its hooks, which create the contexts,
 * provide them to the components below and start the loaders that are given them; then it reads
 * the signals and draws. The `page` signal is the single record of where the user is: the menu,
 * the store entries and some pages write to it, and `page_area` picks the matching component.
 * `store_region` draws the store part of the sidebar from the same records the header and the page
 * area receive.
 */
#include <algorithm>

#include "billing/Billing.h"
#include "conversations/ConversationChat.h"
#include "provider_workspace/AccountCommands.h"
#include "provider_workspace/AddContactDialog.h"
#include "provider_workspace/ApprovedQualifications.h"
#include "provider_workspace/NewCertificationPage.h"
#include "provider_workspace/ProviderContexts.h"
#include "provider_workspace/ProviderConversationsPage.h"
#include "provider_workspace/ProviderHeader.h"
#include "provider_workspace/ProviderPage.h"
#include "provider_workspace/ProviderProfilePage.h"
#include "provider_workspace/ProviderStoreEntries.h"
#include "provider_workspace/ProviderWorkspace.h"
#include "stores/ConversationChatView.h"
#include "stores/StorePages.h"
#include "ui/Component.h"
#include "ui/Hooks.h"
#include "workspace/AccountFooter.h"
#include "workspace/NotificationsPage.h"
#include "workspace/SidebarEntries.h"
#include "workspace/WorkspaceClient.h"
#include "workspace/WorkspaceShell.h"

namespace storvane::provider_workspace {

namespace {

using Click = ui::Callback<void(ui::Event const&)>;

// Business conversations with unread messages, each counted once.
std::uint64_t conversations_needing_attention(std::span<database::ConversationSummary const> summaries) {
    // Counts conversations, not messages: unread counts of 3, 0 and 1 on contact subjects give 2.
    // The cast is there because `count_if` returns a signed number, which cannot be negative here.
    return static_cast<std::uint64_t>(
        std::ranges::count_if(summaries, [](database::ConversationSummary const& summary) {
            return summary.unread_count > 0 && database::is_contact_subject(summary.subject);
        }));
}

// Chooses between a loading line, a hint and the list. With `loading` false, two stores are listed
// even during synchronisation, while an empty list shows the loading line until synchronisation
// ends and the hint afterwards. While `loading` is true the loading line wins, even over stores
// already present.
ui::Node store_region(ProviderStoresContext const& stores,
                      ui::Signal<std::vector<std::int64_t>> const& expanded,
                      ui::Signal<ProviderPage> const& page, bool synchronizing) {
    // Before the first synchronisation has ended, no stores may only mean
    // that none has arrived yet.
    if (stores.loading.get() || (synchronizing && stores.stores.get().empty()))
        return ui::el("div").cls("mt-3 px-3 py-3 text-xs text-white/40")("Loading stores…");
    auto const& records = stores.stores.get();
    if (records.empty())
        return ui::el("div").cls(
            "mt-3 rounded-xl border border-dashed border-white/15 px-3 py-4 text-center "
            "text-xs leading-5 text-white/45")("Stores appear here after you join their teams");
    // The list reaches into the sidebar's right padding and keeps its rows
    // out of it: an overlay scrollbar (WebKitGTK's) lies over that strip,
    // and would otherwise take the clicks meant for the chevrons below it.
    return ui::el("div").cls("mt-2 max-h-44 -mr-4 space-y-1 overflow-y-auto pr-4")(
        render_provider_store_entries(records, expanded, page));
}

// Maps the page value to its component. `page` is the value to draw; `page_signal` is passed on to
// the pages that can navigate further by themselves.
ui::Node page_area(ProviderPage const& page, ui::Signal<ProviderPage> const& page_signal,
                   HeaderSwitches const& switches, std::span<StoreRecord const> stores,
                   CertificationApplicationsContext const& certifications,
                   std::optional<domain::UserProfile> const& profile, bool synchronizing) {
    return std::visit(
        [&](auto const& shown) -> ui::Node {
            using P = std::decay_t<decltype(shown)>;
            // `P` is the bare type, because `shown` is a const reference and would match none of
            // these comparisons as it stands. The last branch takes whatever is left and uses
            // `store_id` and `area`, so a new page kind without these members fails to compile
            // until it gets a branch of its own.
            if constexpr (std::is_same_v<P, provider_page::Billing>) {
                return ui::component<billing::BillingPage>({domain::UserRole::provider, synchronizing});
            } else if constexpr (std::is_same_v<P, provider_page::Notifications>) {
                // The page receives the switch from the same `switches` that the header is given,
                // so both work on one state.
                return ui::component<workspace::NotificationsPage>({switches.unread_only});
            } else if constexpr (std::is_same_v<P, provider_page::Conversations>) {
                return ui::component<ProviderConversationsPage>(
                    {switches.contacts_only, shown.application_after});
            } else if constexpr (std::is_same_v<P, provider_page::Profile>) {
                return ui::component<ProviderProfilePage>(
                    {certifications.approved_qualifications.get(), profile, page_signal});
            } else if constexpr (std::is_same_v<P, provider_page::NewCertification>) {
                return ui::component<NewCertificationPage>({page_signal});
            } else {
                // No key: another store or area only changes the page's props.
                if (auto const* store = find_store(stores, shown.store_id))
                    return ui::component<stores::StoreWorkspacePage>(
                        {*store, domain::UserRole::provider, shown.area});
                // Reached when no record has the page's store id, for instance before the store
                // has arrived. The page value is left alone, so a later render that finds the
                // record shows the store without another click.
                return ui::el("div").cls("flex h-full items-center justify-center text-sm text-stone-400")(
                    "Store information has not synchronized");
            }
        },
        page);
}

} // namespace

// Hooks come first, and values are read only after the last of them. Each context is created and
// provided before the loader or action hook that takes it, so a new loader belongs after its
// context.
ui::Node ProviderWorkspace(ProviderWorkspaceProps const& props) {
    // The order of these hooks is fixed for the life of the shell.
    auto const client = workspace::use_workspace_message_client(props.token);
    auto const shell = workspace::use_workspace_shell();

    // The context is kept in a local for this component's own use, here the unread count and the
    // actions, and also provided for components below that do not get it through their props. The
    // other contexts follow the same pattern.
    auto const notifications = workspace::new_notifications_context();
    ui::use_context_provider<workspace::NotificationsContext>([&] { return notifications; });
    auto const notification_actions = workspace::use_notification_actions(notifications);

    auto const conversations = new_conversations_context();
    ui::use_context_provider<ConversationsContext>([&] { return conversations; });
    auto const stores = new_provider_stores_context();
    ui::use_context_provider<ProviderStoresContext>([&] { return stores; });
    auto const billing_context = billing::new_billing_context();
    ui::use_context_provider<billing::BillingContext>([&] { return billing_context; });
    billing::use_billing_loader(billing_context);
    auto const contacts = new_contacts_context();
    ui::use_context_provider<ContactsContext>([&] { return contacts; });
    // Takes three contexts in one call, so it has to stay below the creation of all three.
    use_provider_loaders(conversations, stores, contacts);

    auto const certifications = new_certification_applications_context();
    ui::use_context_provider<CertificationApplicationsContext>([&] { return certifications; });
    use_approved_qualifications_loader(certifications);
    use_certification_application_actions(certifications);

    auto const contact_mutations = new_contact_mutations_context();
    ui::use_context_provider<ContactMutationsContext>([&] { return contact_mutations; });
    use_contact_mutation_actions(contact_mutations);

    auto const synchronizing = workspace::use_realtime_inbox(client);
    // Provides the chat's mount function as a value, so a component below can take it from the
    // context instead of from its props.
    ui::use_context_provider<stores::ConversationChatView>(
        [] { return stores::ConversationChatView{&conversations::mount_conversation_chat}; });

    auto const page = ui::use_signal(ProviderPage(provider_page::Billing{}));
    auto const expanded_store_ids = ui::use_signal(std::vector<std::int64_t>());
    // Filled by position with three signals of the same type, all starting as false. Reordering
    // the fields of `HeaderSwitches` would still compile and would silently exchange their
    // meaning.
    HeaderSwitches const switches{ui::use_signal(false), ui::use_signal(false), ui::use_signal(false)};

    // Every call runs a hook, so it must not be put inside a condition or a loop of varying
    // length. The handler holds copies of `page` and `target`, since it runs after this render has
    // returned.
    auto const menu_click = [&](ProviderPage target) {
        return ui::use_callback<void(ui::Event const&)>(
            [page, target](ui::Event const&) { page.set(target); });
    };
    auto const open_billing = menu_click(provider_page::Billing{});
    auto const open_notifications = menu_click(provider_page::Notifications{});
    auto const open_conversations = menu_click(provider_page::Conversations{});
    // Built without `menu_click` because the account footer is given a callback that takes no
    // event.
    auto const open_profile = ui::use_callback<void()>([page] { page.set(provider_page::Profile{}); });

    // From here on there are only reads and drawing. Conditions are harmless below this point
    // because no hook of this component follows.
    auto const& shown = page.get();
    auto const& entries = notifications.notifications.get();
    // Computed once for two places, the menu badge and the header, so both show the same number.
    auto const unread_notifications = static_cast<std::size_t>(
        std::ranges::count_if(entries, [](auto const& entry) { return !entry.is_read; }));
    auto const attention = conversations_needing_attention(conversations.conversations.get());
    auto const& records = stores.stores.get();
    auto const& current_user = shell.current_user.get();
    // Empty until the current user is known; the profile page and the account footer both receive
    // it in that state. Both arms of the choice need a common type, hence the explicit optional.
    auto const profile =
        current_user ? std::optional<domain::UserProfile>(current_user->profile) : std::nullopt;

    // The sidebar keeps its width and the main column takes the rest. In that column the page's
    // box has `min-h-0`, so it can shrink to the height left under the header instead of being
    // stretched by long content. The contact dialog is drawn only while its switch is on, and it
    // receives the switch itself rather than its value. Billing's count is a fixed 0.
    return ui::el("section").cls("flex h-screen overflow-hidden bg-[#f6f7f4] text-[#1d2721]")(
        ui::el("aside").cls("flex h-screen w-72 shrink-0 flex-col border-r border-stone-200 bg-[#173f30] "
                            "px-4 py-5 text-white")(
            ui::el("div").cls("px-3 pb-7")(
                ui::el("p").cls("text-[11px] font-semibold tracking-[.22em] text-emerald-200/70")("STOV"),
                ui::el("h1").cls("mt-1 text-lg font-semibold")("Service provider workspace")),
            ui::el("nav").cls("space-y-1")(
                ui::component<workspace::MenuButton>({"Billing", 0, open_billing,
                                                      workspace::MenuIcon::Billing,
                                                      std::holds_alternative<provider_page::Billing>(shown)}),
                ui::component<workspace::MenuButton>(
                    {"Notifications", unread_notifications, open_notifications,
                     workspace::MenuIcon::Notifications,
                     std::holds_alternative<provider_page::Notifications>(shown)}),
                ui::component<workspace::MenuButton>(
                    {"Conversations", attention, open_conversations, workspace::MenuIcon::Conversations,
                     std::holds_alternative<provider_page::Conversations>(shown)})),
            ui::el("div").cls("mt-7 flex items-center justify-between px-3")(
                ui::el("p").cls("text-xs font-medium tracking-[.12em] text-emerald-100/55")("Stores"),
                ui::el("span").cls("rounded-full bg-white/10 px-2 py-0.5 text-[10px] text-white/60")(
                    records.size())),
            store_region(stores, expanded_store_ids, page, synchronizing.get()),
            ui::component<workspace::WorkspaceAccountFooter>(
                {profile, open_profile, shell.profile_loading.get(), synchronizing.get()})),
        ui::el("main").cls("flex h-screen min-w-0 flex-1 flex-col overflow-hidden")(
            provider_header(shown, records, page, switches, unread_notifications, notification_actions),
            ui::el("div").cls("min-h-0 flex-1")(
                page_area(shown, page, switches, records, certifications, profile, synchronizing.get())),
            switches.add_contact_open.get() ? ui::component<AddContactDialog>({switches.add_contact_open})
                                            : ui::nothing()));
}

} // namespace storvane::provider_workspace
