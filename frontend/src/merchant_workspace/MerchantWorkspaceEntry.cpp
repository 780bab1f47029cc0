/*
 * Renders the merchant's whole screen from signals: a sidebar that picks a page, a header that
 * names it and a main area that shows it. MerchantWorkspace first runs its hooks, which set up the
 * message client, the local server, the contexts and the navigation signals, then reads the
 * signals and builds the tree. Clicks on the menu and the store list set the page or the expanded
 * ids, and the next render follows from the new values. A store page is held as an id and an area,
 * so each render looks its record up again among the current stores.
 */
#include <algorithm>
#include <array>

#include "billing/Billing.h"
#include "conversations/ConversationChat.h"
#include "mcp/LocalMcpBox.h"
#include "mcp/UseLocalMcpServer.h"
#include "merchant_workspace/MerchantPage.h"
#include "merchant_workspace/MerchantWorkspace.h"
#include "stores/AddStorePage.h"
#include "stores/ConversationChatView.h"
#include "stores/StoreLabels.h"
#include "stores/StorePages.h"
#include "stores/Stores.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "workspace/AccountFooter.h"
#include "workspace/NotificationHeader.h"
#include "workspace/NotificationsPage.h"
#include "workspace/SharedRows.h"
#include "workspace/SidebarEntries.h"
#include "workspace/WorkspaceClient.h"
#include "workspace/WorkspaceEnvironment.h"
#include "workspace/WorkspaceShell.h"

namespace storvane::merchant_workspace {

using stores::AddStorePage;
using stores::ConversationChatView;
using stores::new_stores_context;
using stores::store_status_label;
using stores::StoreArea;
using stores::StoreRecord;
using stores::StoresContext;
using stores::StoreWorkspacePage;
using stores::use_store_actions;
using workspace::MenuButton;
using workspace::MenuIcon;
using workspace::new_notifications_context;
using workspace::notification_header_controls;
using workspace::NotificationHeaderStyle;
using workspace::NotificationsContext;
using workspace::NotificationsPage;
using workspace::StoreSubmenuButton;
using workspace::use_notification_actions;
using workspace::use_realtime_inbox;
using workspace::use_workspace_message_client;
using workspace::use_workspace_shell;
using workspace::WorkspaceAccountFooter;

namespace {

using Click = ui::Callback<void(ui::Event const&)>;

// The result points into `stores`, so it must not be kept past a change to that vector; an id with
// no record gives null, which both callers handle.
StoreRecord const* find_store(std::vector<StoreRecord> const& stores, std::int64_t store_id) {
    auto found = std::ranges::find(stores, store_id, &StoreRecord::store_id);
    return found == stores.end() ? nullptr : &*found;
}

// The final std::get relies on the three tests before it having ruled out every other alternative.
// A new kind of page needs its own test here and in MerchantWorkspace's chain, or std::get throws
// std::bad_variant_access.
std::string page_title(MerchantPage const& page, std::vector<StoreRecord> const& stores) {
    if (std::holds_alternative<merchant_page::Billing>(page)) return "Billing";
    if (std::holds_alternative<merchant_page::Notifications>(page)) return "Notifications";
    if (std::holds_alternative<merchant_page::AddStore>(page)) return "Add store";
    auto const* store = find_store(stores, std::get<merchant_page::Store>(page).store_id);
    // A store page can be open without its record, so the title falls back to a plain word while
    // the main area shows its own message.
    return store ? store->definition.name : "Store";
}

// Copies of these signals share one state, which is why the click handlers can capture them by
// value and still change what the next render reads.
struct Navigation {
    ui::Signal<MerchantPage> page;
    ui::Signal<std::vector<std::int64_t>> expanded_store_ids;
};

// Adds the id if absent and removes it if present, so no id is held twice. With {7, 9}, toggling 7
// gives {9}, and toggling it again gives {9, 7}; the changed order doesn't matter, since the list
// is only searched for membership.
void on_store_expand_toggle(ui::Signal<std::vector<std::int64_t>> const& expanded, std::int64_t store_id) {
    expanded.update([store_id](std::vector<std::int64_t>& ids) {
        if (std::ranges::find(ids, store_id) == ids.end())
            ids.push_back(store_id);
        else
            std::erase(ids, store_id);
    });
}

// Builds one row of the sidebar, with its submenu if the store's id is in `expanded`. Showing a
// store and expanding its row are independent: each handler sets one signal, so several rows can
// be open at once, and the store shown in the main area may have its row closed.
ui::Node store_entry(StoreRecord const& store, Navigation const& navigation, MerchantPage const& page,
                     std::vector<std::int64_t> const& expanded) {
    bool const open = std::ranges::find(expanded, store.store_id) != expanded.end();
    // The handlers below capture this copy of the id. They run after this call has returned, when
    // the reference to the record may no longer be valid.
    auto const store_id = store.store_id;
    // Null unless a store page is shown, so the highlight test further down checks it before
    // reading the id and area.
    auto const* shown = std::get_if<merchant_page::Store>(&page);
    ui::Node submenu;
    if (open) {
        struct Entry {
            char const* label;
            StoreArea area;
        };
        // The order here is the order on screen, and the subspan below picks an entry by position,
        // so moving or inserting an entry means adjusting that offset too.
        static constexpr std::array<Entry, 4> active_entries = {{{"Orders", StoreArea::Orders},
                                                                 {"Products", StoreArea::Products},
                                                                 {"Conversations", StoreArea::Conversations},
                                                                 {"Tasks", StoreArea::Tasks}}};
        std::span<Entry const> entries = active_entries;
        // A store that isn't active keeps one entry: offset 2, length 1 is Conversations. Orders,
        // Products and Tasks are left out of its submenu.
        if (store.status != database::StoreSetupStatus::active) entries = entries.subspan(2, 1);
        std::vector<ui::Node> buttons;
        // At most one button per store is highlighted, as both the id and the area must match.
        // With store 7 open on Tasks, the Tasks button under store 7 is marked and the one under
        // store 9 is not.
        for (auto const& entry : entries)
            buttons.push_back(ui::component<StoreSubmenuButton>(
                {entry.label, Click([page = navigation.page, area = entry.area, store_id](ui::Event const&) {
                     page.set(merchant_page::Store{area, store_id});
                 }),
                 shown && shown->store_id == store_id && shown->area == entry.area}));
        submenu = ui::el("div").cls("ml-4 border-l border-white/10 pl-2")(std::move(buttons));
    }
    // The id as key ties the row to its store and not to its place in the list, which can shift
    // when stores arrive or go.
    return ui::el("div").key(store_id)(
        ui::el("div").cls("flex items-center gap-1")(
            ui::el("button")
                .cls("min-w-0 flex-1 rounded-xl px-3 py-2.5 text-left text-sm text-white/85 transition "
                     "hover:bg-white/8")
                .on_click([page = navigation.page, store_id] {
                    // Overview has no submenu entry, so the store's name is the way to it from
                    // this row, and no submenu button is highlighted while it is shown.
                    page.set(merchant_page::Store{StoreArea::Overview, store_id});
                })(ui::el("p").cls("truncate font-medium")(store.definition.name),
                   ui::el("p").cls("mt-0.5 truncate text-[11px] text-white/40")(
                       std::string(store_status_label(store.status)))),
            ui::el("button")
                .cls("flex h-9 w-9 shrink-0 items-center justify-center rounded-lg text-white/45 transition "
                     "hover:bg-white/10 hover:text-white")
                .attr("title", open ? "Collapse store" : "Expand store")
                .on_click([expanded = navigation.expanded_store_ids, store_id] {
                    on_store_expand_toggle(expanded, store_id);
                })(open ? ui::icon("chevron-down", 16) : ui::icon("chevron-right", 16))),
        std::move(submenu));
}

// The order of the tests decides what an empty list means: still loading, or truly no stores.
// Records that are already there are listed even while synchronisation runs, unless the stores
// context itself is loading.
ui::Node store_list(StoresContext const& stores, Navigation const& navigation, MerchantPage const& page,
                    bool synchronizing) {
    auto const& records = stores.stores.get();
    // Before the first synchronisation has ended, no stores may only mean
    // that none has arrived yet.
    if (stores.loading.get() || (synchronizing && records.empty()))
        return ui::el("div").cls("mt-3 px-3 py-3 text-xs text-white/40")("Loading stores…");
    // Reached without records only when neither flag is set, so this text is a statement about the
    // account and not about progress.
    if (records.empty())
        return ui::el("div").cls("mt-3 rounded-xl border border-dashed border-white/15 px-3 py-4 text-center "
                                 "text-xs leading-5 text-white/45")("No stores yet");
    auto const& expanded = navigation.expanded_store_ids.get();
    std::vector<ui::Node> entries;
    for (auto const& store : records)
        entries.push_back(store_entry(store, navigation, page, expanded));
    // The list reaches into the sidebar's right padding and keeps its rows
    // out of it: an overlay scrollbar (WebKitGTK's) lies over that strip,
    // and would otherwise take the clicks meant for the chevrons below it.
    return ui::el("div").cls("mt-2 max-h-52 -mr-4 space-y-1 overflow-y-auto pr-4")(std::move(entries));
}

constexpr NotificationHeaderStyle notification_header_style{
    .container = "",
    .switch_group = "flex items-center gap-1 rounded-xl bg-stone-100 p-1 mr-4",
    .mark_all = "rounded-lg border border-stone-200 px-3 py-2 text-xs text-stone-600 transition "
                "hover:border-emerald-700 hover:text-emerald-800 disabled:opacity-40",
};

} // namespace

// Runs again in full on each render: hooks first, then the signal reads, then the choice of the
// main area, then the tree. There is no early return and no condition around a hook, which keeps
// the hook order the same on each render.
ui::Node MerchantWorkspace(MerchantWorkspaceProps const& props) {
    // The order of these hooks is fixed for the life of the shell.
    auto const& environment = ui::use_context<workspace::WorkspaceEnvironment>();
    // Keep this ahead of use_local_mcp_server, which looks up a message client: that client isn't
    // among the contexts the root provides.
    auto const client = use_workspace_message_client(props.token);
    // The settings count on the first render only, when the server is started. The port and path
    // come from the same environment as the address passed to LocalMcpBox below, so the two must
    // be changed together.
    auto const agent_server = mcp::use_local_mcp_server({.port = environment.agent_port,
                                                         .version = environment.installed_version,
                                                         .service = {.path = environment.agent_path}});
    auto const shell = use_workspace_shell();

    // This handle goes three ways: to the components below through the context, to the actions
    // hook, and to the unread count further down, so all of them work on the same notifications.
    auto const notifications = new_notifications_context();
    ui::use_context_provider<NotificationsContext>([&] { return notifications; });
    auto const notification_coroutine = use_notification_actions(notifications);

    // Shared in the same way: the sidebar, the title and the main area read the records through
    // this handle, and use_store_actions is given it too.
    auto const stores = new_stores_context();
    ui::use_context_provider<StoresContext>([&] { return stores; });
    use_store_actions(stores);

    auto const billing_context = billing::new_billing_context();
    ui::use_context_provider<billing::BillingContext>([&] { return billing_context; });
    billing::use_billing_loader(billing_context);

    // A signal rather than a value: it is read further down for the billing page, the store list
    // and the account footer, so that they reflect its state at each render.
    auto const synchronizing = use_realtime_inbox(client);

    // Each mount starts on Billing with every row closed. Nothing here stores the choice
    // elsewhere, so a new session's token, which mounts the workspace afresh, resets it.
    Navigation const navigation{ui::use_signal(MerchantPage(merchant_page::Billing{})),
                                ui::use_signal(std::vector<std::int64_t>())};
    // Held here and not in the notifications page because the header controls use it as well; the
    // choice also outlasts a switch to another page and back.
    auto const unread_only = ui::use_signal(false);
    // Hands down the function that mounts a conversation chat, so that views below can reach it
    // through the context.
    ui::use_context_provider<ConversationChatView>(
        [] { return ConversationChatView{&conversations::mount_conversation_chat}; });
    auto const open_billing = ui::use_callback<void(ui::Event const&)>(
        [page_signal = navigation.page](ui::Event const&) { page_signal.set(merchant_page::Billing{}); });
    auto const open_notifications =
        ui::use_callback<void(ui::Event const&)>([page_signal = navigation.page](ui::Event const&) {
            page_signal.set(merchant_page::Notifications{});
        });
    // The merchant has no profile page: the account line does nothing.
    auto const open_profile = ui::use_callback<void()>([] {});

    auto const& page = navigation.page.get();
    auto const& entries = notifications.notifications.get();
    // Counts over all entries, whatever the `unread_only` filter says: of five entries with two
    // read, the menu badge and the header controls both get 3. An empty list gives 0.
    auto const unread_count = static_cast<std::size_t>(
        std::ranges::count_if(entries, [](auto const& entry) { return !entry.is_read; }));
    auto const& records = stores.stores.get();

    // Exactly one branch below applies: it either fills `content` or, for a store without a
    // record, sets `store_missing` and leaves `content` empty.
    ui::Node content;
    bool store_missing = false;
    if (std::holds_alternative<merchant_page::Billing>(page)) {
        content = ui::component<billing::BillingPage>({domain::UserRole::merchant, synchronizing.get()});
    } else if (std::holds_alternative<merchant_page::Notifications>(page)) {
        content = ui::component<NotificationsPage>({unread_only});
    } else if (std::holds_alternative<merchant_page::AddStore>(page)) {
        content = ui::component<AddStorePage>();
    } else {
        auto const& shown = std::get<merchant_page::Store>(page);
        // A missing record doesn't change the page. Since the lookup is repeated on each render,
        // the store appears by itself once its record arrives. The key is the store's id alone:
        // going from store 7 to store 9 gives a fresh page, while changing the area within store 7
        // only changes the props.
        if (auto const* store = find_store(records, shown.store_id))
            content = ui::component<StoreWorkspacePage>({*store, domain::UserRole::merchant, shown.area})
                          .key(shown.store_id);
        else
            store_missing = true;
    }
    auto body = store_missing
                    ? ui::el("div").cls("flex flex-1 items-center justify-center text-sm text-stone-400")(
                          "Store information has not synchronized")
                    : ui::el("div").cls("min-h-0 flex-1")(std::move(content));

    // Empty while no user is known; the footer then gets nullopt for the profile, along with the
    // loading flag.
    auto const& current_user = shell.current_user.get();
    return ui::el("section").cls("flex h-screen overflow-hidden bg-[#f6f7f4] text-[#1d2721]")(
        ui::el("aside").cls("flex h-screen w-72 shrink-0 flex-col border-r border-stone-200 bg-[#173f30] "
                            "px-4 py-5 text-white")(
            ui::el("div").cls("px-3 pb-7")(
                ui::el("p").cls("text-[11px] font-semibold tracking-[.22em] text-emerald-200/70")("STOV"),
                ui::el("h1").cls("mt-1 text-lg font-semibold")("Merchant workspace")),
            ui::el("nav").cls("space-y-1")(
                ui::component<MenuButton>({"Billing", 0, open_billing, MenuIcon::Billing,
                                           std::holds_alternative<merchant_page::Billing>(page)}),
                ui::component<MenuButton>({"Notifications", unread_count, open_notifications,
                                           MenuIcon::Notifications,
                                           std::holds_alternative<merchant_page::Notifications>(page)})),
            ui::el("div").cls("mt-7 flex items-center justify-between px-3")(
                ui::el("p").cls("text-xs font-medium tracking-[.12em] text-emerald-100/55")("Stores"),
                ui::el("span").cls("rounded-full bg-white/10 px-2 py-0.5 text-[10px] text-white/60")(
                    records.size())),
            store_list(stores, navigation, page, synchronizing.get()),
            ui::el("button")
                .cls("mt-3 flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-left text-sm "
                     "text-emerald-50/80 transition hover:bg-white/10 hover:text-white")
                .on_click([page_signal = navigation.page] { page_signal.set(merchant_page::AddStore{}); })(
                    ui::el("span").cls(
                        "flex h-6 w-6 items-center justify-center rounded-lg bg-emerald-200/15")(
                        ui::icon("circle-plus", 16)),
                    "Add store"),
            ui::component<mcp::LocalMcpBox>({"http://" + environment.agent_host + ":" +
                                                 std::to_string(environment.agent_port) +
                                                 environment.agent_path,
                                             agent_server}),
            ui::component<WorkspaceAccountFooter>(
                {current_user ? std::optional<domain::UserProfile>(current_user->profile) : std::nullopt,
                 open_profile, shell.profile_loading.get(), synchronizing.get()})),
        ui::el("main").cls("flex h-screen min-w-0 flex-1 flex-col overflow-hidden")(
            ui::el("header").cls(
                "flex h-16 shrink-0 items-center justify-between border-b border-stone-200 bg-white px-8")(
                ui::el("div")(ui::el("p").cls("text-sm font-medium")(page_title(page, records)),
                              ui::el("p").cls("mt-0.5 text-xs text-stone-400")("Merchant center")),
                ui::el("div").cls("flex items-center gap-4")(
                    std::holds_alternative<merchant_page::Notifications>(page)
                        ? notification_header_controls(unread_only, unread_count, notification_coroutine,
                                                       notification_header_style)
                        : ui::nothing())),
            std::move(body)));
}

} // namespace storvane::merchant_workspace
