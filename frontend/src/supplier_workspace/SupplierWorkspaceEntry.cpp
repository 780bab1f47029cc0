/*
 * Renders the signed-in supplier's shell: a sidebar, a header and one page chosen by a signal. The
 * component first runs its hooks, which make the shared signals, provide them as contexts to the
 * pages below and start the loaders and the action coroutines. It then reads those signals to
 * choose the content and to work out the counts in the sidebar. The sidebar entries, an opened
 * order and the back button write the page signal, and the shell renders again with the new
 * choice.
 */
#include <algorithm>

#include "billing/Billing.h"
#include "supplier_workspace/OrderConversationPage.h"
#include "supplier_workspace/OrdersPage.h"
#include "supplier_workspace/ProductsPage.h"
#include "supplier_workspace/SupplierDomain.h"
#include "supplier_workspace/SupplierPage.h"
#include "supplier_workspace/SupplierWorkspace.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "workspace/AccountFooter.h"
#include "workspace/NotificationHeader.h"
#include "workspace/NotificationsPage.h"
#include "workspace/SidebarEntries.h"
#include "workspace/WorkspaceClient.h"
#include "workspace/WorkspaceShell.h"

namespace storvane::supplier_workspace {

namespace {

using Click = ui::Callback<void(ui::Event const&)>;

// Switches on the position of the alternative in SupplierPage, so the cases must keep the order of
// that variant: Billing is 0, Orders is 3, and OrderConversation, at 4, falls to the default.
// Reordering the variant would compile and show wrong titles.
std::string_view page_title(SupplierPage const& page) {
    switch (page.index()) {
    case 0:
        return "Billing";
    case 1:
        return "Notifications";
    case 2:
        return "Products";
    case 3:
        return "Orders";
    default:
        return "Sub-order conversation";
    }
}

constexpr workspace::NotificationHeaderStyle notification_header_style{
    .container = "flex items-center gap-4",
    .switch_group = "flex items-center gap-1 rounded-xl bg-stone-100 p-1",
    .mark_all = "rounded-lg border border-stone-200 px-3 py-2 text-xs text-stone-600 disabled:opacity-40",
};

} // namespace

ui::Node SupplierWorkspace(SupplierWorkspaceProps const& props) {
    // The order of these hooks is fixed for the life of the shell.
    auto const client = workspace::use_workspace_message_client(props.token);
    auto const shell = workspace::use_workspace_shell();

    auto const notifications = workspace::new_notifications_context();
    // The pages and this shell work on the same notification state: the page gets it from the
    // context, while the unread count and the header controls below use the local copy.
    ui::use_context_provider<workspace::NotificationsContext>([&] { return notifications; });
    auto const notification_coroutine = workspace::use_notification_actions(notifications);

    auto const domain_context = new_supplier_domain_context();
    // The context is a bundle of signal handles, so the copy given to the pages, the one the
    // loader writes and the one read below all reach the same lists.
    ui::use_context_provider<SupplierDomainContext>([&] { return domain_context; });
    use_supplier_data_loader(domain_context);
    // The returned handle is not needed here, because the hook itself provides it as a context to
    // the pages that send commands.
    use_supplier_actions(domain_context.saving);

    auto const billing_context = billing::new_billing_context();
    ui::use_context_provider<billing::BillingContext>([&] { return billing_context; });
    billing::use_billing_loader(billing_context);

    // Read in three places below: the billing page, the orders page and the account footer.
    auto const synchronizing = workspace::use_realtime_inbox(client);

    // The shell opens on the orders. The choice lives in this signal alone, so a freshly mounted
    // workspace starts on the orders again.
    auto const page = ui::use_signal(SupplierPage(supplier_page::Orders{}));
    // Held by the shell and not by the notifications page, because the header controls and the
    // page's list both use it.
    auto const unread_only = ui::use_signal(false);
    // Makes the click handler that shows one fixed page. Each call runs a hook, so `go` must be
    // called unconditionally and in the same order on every render. The inner lambda copies the
    // signal handle and the target, since it outlives this call of the component.
    auto const go = [&](auto target) {
        return ui::use_callback<void(ui::Event const&)>(
            [page, target](ui::Event const&) { page.set(target); });
    };
    auto const open_orders = go(supplier_page::Orders{});
    auto const open_products = go(supplier_page::Products{});
    auto const open_billing = go(supplier_page::Billing{});
    auto const open_notifications = go(supplier_page::Notifications{});
    // Unlike the handlers above, this one learns its target when it is called: the orders page
    // passes the id of the chosen sub-order, and the conversation page is then found by that id.
    auto const open_order = ui::use_callback<void(std::int64_t)>(
        [page](std::int64_t sub_order_id) { page.set(supplier_page::OrderConversation{sub_order_id}); });
    // The supplier has no profile page: the account line does nothing.
    auto const open_profile = ui::use_callback<void()>([] {});

    // Reading the signal during the render subscribes the shell to it, which is what makes a click
    // on a menu entry redraw the content.
    auto const& shown = page.get();
    // The count goes to the Notifications entry and to the header controls, so both show the same
    // number. count_if returns a signed type, hence the cast.
    auto const unread_notifications = static_cast<std::uint64_t>(std::ranges::count_if(
        notifications.notifications.get(), [](auto const& entry) { return !entry.is_read; }));
    auto const& sub_orders = domain_context.sub_orders.get();
    // Counts sub-orders, not messages: rows with 3, 0 and 5 unread messages give 2.
    auto const needing_attention = static_cast<std::uint64_t>(std::ranges::count_if(
        sub_orders, [](SubOrderProjection const& row) { return row.unread_count != 0; }));
    // Null on the four other pages. It also serves below as the test for showing the back button
    // and for marking the Orders entry.
    auto const* conversation = std::get_if<supplier_page::OrderConversation>(&shown);

    // Exactly one branch fills this in. The last branch dereferences `conversation` without a
    // test, because the four tests before it leave OrderConversation as the only alternative. A
    // new kind of page therefore needs its own branch ahead of the last one.
    ui::Node content;
    if (std::holds_alternative<supplier_page::Billing>(shown)) {
        content = ui::component<billing::BillingPage>({domain::UserRole::supplier, synchronizing.get()});
    } else if (std::holds_alternative<supplier_page::Notifications>(shown)) {
        content = ui::component<workspace::NotificationsPage>({unread_only});
    } else if (std::holds_alternative<supplier_page::Products>(shown)) {
        content = ui::component<ProductsPage>();
    } else if (std::holds_alternative<supplier_page::Orders>(shown)) {
        content = ui::component<OrdersPage>({open_order, synchronizing.get()});
    } else {
        // The page signal holds only the id, so the row is looked up on every render and the
        // conversation page gets the current one after each reload. The row can be absent, for
        // instance while the list is still empty before the first load; the page then gets
        // nullopt.
        auto row =
            std::ranges::find(sub_orders, conversation->sub_order_id, &SubOrderProjection::sub_order_id);
        // The key is the sub-order's id, so the conversations of two sub-orders count as different
        // components and do not share state.
        content = ui::component<OrderConversationPage>(
                      {row == sub_orders.end() ? std::nullopt : std::optional<SubOrderProjection>(*row)})
                      .key(conversation->sub_order_id);
    }

    // Empty until a user is known; the footer then gets nullopt in place of a profile and is told
    // separately whether the profile is loading.
    auto const& current_user = shell.current_user.get();
    // The Orders entry is also marked while a conversation is open, because a conversation is
    // reached from the orders and its back button returns there. The header shows that button only
    // for a conversation, and the notification controls only on the notifications page. The inner
    // wrapper has min-h-0 so that the content can shrink below its natural height and scroll
    // inside the screen.
    return ui::el("section").cls("flex h-screen overflow-hidden bg-[#f6f7f4] text-[#1d2721]")(
        ui::el("aside").cls("flex h-screen w-72 shrink-0 flex-col bg-[#173f30] px-4 py-5 text-white")(
            ui::el("div").cls("px-3 pb-7")(
                ui::el("p").cls("text-[11px] font-semibold tracking-[.22em] text-emerald-200/70")("STOV"),
                ui::el("h1").cls("mt-1 text-lg font-semibold")("Supplier workspace")),
            ui::el("nav").cls("space-y-1")(
                ui::component<workspace::MenuButton>(
                    {"Orders", needing_attention, open_orders, workspace::MenuIcon::Orders,
                     std::holds_alternative<supplier_page::Orders>(shown) || conversation != nullptr}),
                ui::component<workspace::MenuButton>(
                    {"Products", 0, open_products, workspace::MenuIcon::Products,
                     std::holds_alternative<supplier_page::Products>(shown)}),
                ui::component<workspace::MenuButton>({"Billing", 0, open_billing,
                                                      workspace::MenuIcon::Billing,
                                                      std::holds_alternative<supplier_page::Billing>(shown)}),
                ui::component<workspace::MenuButton>(
                    {"Notifications", unread_notifications, open_notifications,
                     workspace::MenuIcon::Notifications,
                     std::holds_alternative<supplier_page::Notifications>(shown)})),
            ui::component<workspace::WorkspaceAccountFooter>(
                {current_user ? std::optional<domain::UserProfile>(current_user->profile) : std::nullopt,
                 open_profile, shell.profile_loading.get(), synchronizing.get()})),
        ui::el("main").cls("flex h-screen min-w-0 flex-1 flex-col overflow-hidden")(
            ui::el("header").cls(
                "flex h-16 shrink-0 items-center justify-between border-b border-stone-200 bg-white px-8")(
                ui::el("div").cls("flex items-center gap-3")(
                    conversation ? ui::Node(ui::el("button")
                                                .cls("flex h-9 w-9 items-center justify-center rounded-lg "
                                                     "text-stone-500 hover:bg-stone-100")
                                                .attr("title", "Back to orders")
                                                .on_click([page] { page.set(supplier_page::Orders{}); })(
                                                    ui::icon("arrow-left", 18)))
                                 : ui::nothing(),
                    ui::el("div")(ui::el("p").cls("text-sm font-medium")(page_title(shown)),
                                  ui::el("p").cls("mt-0.5 text-xs text-stone-400")("Supplier center"))),
                std::holds_alternative<supplier_page::Notifications>(shown)
                    ? workspace::notification_header_controls(unread_only, unread_notifications,
                                                              notification_coroutine,
                                                              notification_header_style)
                    : ui::nothing()),
            ui::el("div").cls("min-h-0 flex-1")(std::move(content))));
}

} // namespace storvane::supplier_workspace
