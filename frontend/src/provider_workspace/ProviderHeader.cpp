#include "provider_workspace/ProviderHeader.h"

#include <algorithm>

#include "ui/Icon.h"
#include "workspace/NotificationHeader.h"

namespace storvane::provider_workspace {

namespace {

ui::Element conversation_switch(bool active) {
    return active ? ui::el("button").cls(
                        "rounded-lg bg-white px-3 py-2 text-xs font-medium text-emerald-800 shadow-sm")
                  : ui::el("button").cls("rounded-lg px-3 py-2 text-xs text-stone-500 hover:bg-white/70");
}

constexpr workspace::NotificationHeaderStyle notification_header_style{
    .container = "flex items-center gap-3",
    .switch_group = "flex items-center gap-1 rounded-xl bg-stone-100 p-1",
    .mark_all = "rounded-lg border border-stone-200 px-3 py-2 text-xs text-stone-600 transition "
                "hover:border-emerald-700 hover:text-emerald-800 disabled:opacity-40",
};

ui::Node conversation_controls(HeaderSwitches const& switches) {
    bool const contacts_only = switches.contacts_only.get();
    return ui::el("div").cls("flex items-center gap-3")(
        ui::el("div").cls("flex items-center gap-1 rounded-xl bg-stone-100 p-1")(
            conversation_switch(!contacts_only).on_click([only = switches.contacts_only] {
                only.set(false);
            })("All"),
            conversation_switch(contacts_only).on_click([only = switches.contacts_only] {
                only.set(true);
            })("Contacts")),
        ui::el("button")
            .cls("flex items-center gap-2 rounded-lg bg-[#173f30] px-3 py-2 text-xs font-medium text-white "
                 "transition hover:bg-emerald-900")
            .on_click([open = switches.add_contact_open] { open.set(true); })(ui::icon("user-plus", 16),
                                                                              "Add contact"));
}

} // namespace

StoreRecord const* find_store(std::span<StoreRecord const> stores, std::int64_t store_id) {
    auto found = std::ranges::find(stores, store_id, &StoreRecord::store_id);
    return found == stores.end() ? nullptr : &*found;
}

std::string provider_page_title(ProviderPage const& page, std::span<StoreRecord const> stores) {
    return std::visit(
        [&](auto const& shown) -> std::string {
            using P = std::decay_t<decltype(shown)>;
            if constexpr (std::is_same_v<P, provider_page::Billing>)
                return "Billing";
            else if constexpr (std::is_same_v<P, provider_page::Notifications>)
                return "Notifications";
            else if constexpr (std::is_same_v<P, provider_page::Conversations>)
                return "Conversations";
            else if constexpr (std::is_same_v<P, provider_page::Profile>)
                return "Profile";
            else if constexpr (std::is_same_v<P, provider_page::NewCertification>)
                return "New certification application";
            else {
                auto const* store = find_store(stores, shown.store_id);
                return store ? store->definition.name : "Store";
            }
        },
        page);
}

ui::Node provider_header(ProviderPage const& page, std::span<StoreRecord const> stores,
                         ui::Signal<ProviderPage> const& page_signal, HeaderSwitches const& switches,
                         std::size_t unread_notifications,
                         ui::Coroutine<workspace::NotificationAction> const& notification_actions) {
    ui::Node back;
    if (std::holds_alternative<provider_page::NewCertification>(page))
        back = ui::el("button")
                   .cls("flex h-9 w-9 items-center justify-center rounded-lg text-stone-500 transition "
                        "hover:bg-stone-100 hover:text-stone-800")
                   .attr("title", "Back to profile")
                   .on_click([page_signal] { page_signal.set(provider_page::Profile{}); })(
                       ui::icon("arrow-left", 19));
    ui::Node controls;
    if (std::holds_alternative<provider_page::Notifications>(page))
        controls = workspace::notification_header_controls(switches.unread_only, unread_notifications,
                                                           notification_actions, notification_header_style);
    else if (std::holds_alternative<provider_page::Conversations>(page))
        controls = conversation_controls(switches);
    return ui::el("header").cls(
        "flex h-16 shrink-0 items-center justify-between border-b border-stone-200 bg-white px-8")(
        ui::el("div").cls("flex items-center gap-3")(
            std::move(back),
            ui::el("div")(ui::el("p").cls("text-sm font-medium")(provider_page_title(page, stores)),
                          ui::el("p").cls("mt-0.5 text-xs text-stone-400")("Service provider center"))),
        std::move(controls));
}

} // namespace storvane::provider_workspace
