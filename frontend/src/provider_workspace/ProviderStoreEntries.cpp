/*
 * Draws the provider's stores as sidebar entries and turns clicks on them into navigation. The
 * render function reads both signals once and hands the plain values to `store_entry` for drawing;
 * the signals go along for the click handlers, which write to them. A click on a name or a submenu
 * item sets `page`, a click on the chevron changes the list of expanded ids, and the next render
 * draws the result. Both signals belong to the caller, and no state is kept here.
 */
#include "provider_workspace/ProviderStoreEntries.h"

#include <algorithm>
#include <array>

#include "ui/Component.h"
#include "ui/Icon.h"
#include "workspace/DisplayLabels.h"
#include "workspace/SidebarEntries.h"

namespace storvane::provider_workspace {

using stores::StoreArea;

namespace {

using Click = ui::Callback<void(ui::Event const&)>;

struct SubmenuItem {
    char const* label;
    StoreArea area;
    bool active_store_only;
};

// Drawn in this order. Overview is left out because the store's name button opens it, so no item
// is marked while a store's overview is shown.
constexpr std::array<SubmenuItem, 4> submenu_items = {{{"Orders", StoreArea::Orders, true},
                                                       {"Products", StoreArea::Products, true},
                                                       {"Conversations", StoreArea::Conversations, false},
                                                       {"Tasks", StoreArea::Tasks, true}}};

ui::Node store_entry(StoreRecord const& store,
                     ui::Signal<std::vector<std::int64_t>> const& expanded_store_ids,
                     ui::Signal<ProviderPage> const& page, bool open, ProviderPage const& shown_page) {
    // A copy of the id, so the handlers, which run after this render, hold no reference to
    // `store`.
    auto const store_id = store.store_id;
    // Null while the shown page is not a store's page, so the marking test below checks it before
    // comparing id and area.
    auto const* shown = std::get_if<provider_page::Store>(&shown_page);
    ui::Node submenu;
    if (open) {
        bool const active_store = store.status == database::StoreSetupStatus::active;
        std::vector<ui::Node> items;
        for (auto const& item : submenu_items) {
            if (item.active_store_only && !active_store) continue;
            // The shared submenu entry draws exactly the provider's item.
            items.push_back(ui::component<workspace::StoreSubmenuButton>(
                {item.label, Click([page, area = item.area, store_id](ui::Event const&) {
                     page.set(provider_page::Store{area, store_id});
                 }),
                 shown && shown->store_id == store_id && shown->area == item.area}));
        }
        submenu = ui::el("div").cls("ml-4 border-l border-white/10 pl-2")(std::move(items));
    }
    return ui::el("div").key(store_id)(
        ui::el("div").cls("flex items-center gap-1")(
            ui::el("button")
                .cls("min-w-0 flex-1 rounded-xl px-3 py-2.5 text-left text-sm text-white/85 transition "
                     "hover:bg-white/8")
                .on_click([page, store_id] {
                    page.set(provider_page::Store{StoreArea::Overview, store_id});
                })(ui::el("p").cls("truncate font-medium")(store.definition.name),
                   ui::el("p").cls("mt-0.5 truncate text-[11px] text-white/40")(
                       std::string(workspace::store_platform_label(store.definition.platform)))),
            ui::el("button")
                .cls("flex h-9 w-9 shrink-0 items-center justify-center rounded-lg text-white/45 transition "
                     "hover:bg-white/10 hover:text-white")
                .attr("title", open ? "Collapse store" : "Expand store")
                .on_click([expanded_store_ids, store_id] {
                    // The toggle looks at the list as it is at the click, not at `open` as it was
                    // drawn.
                    toggle_store_expansion(expanded_store_ids, store_id);
                })(open ? ui::icon("chevron-down", 16) : ui::icon("chevron-right", 16))),
        std::move(submenu));
}

} // namespace

void toggle_store_expansion(ui::Signal<std::vector<std::int64_t>> const& expanded_store_ids,
                            std::int64_t store_id) {
    // Works on a copy and sets the whole list back. With {3, 5}, toggling 3 gives {5}, and
    // toggling it again gives {5, 3}.
    auto ids = expanded_store_ids.peek();
    if (std::ranges::find(ids, store_id) != ids.end())
        std::erase(ids, store_id);
    else
        ids.push_back(store_id);
    expanded_store_ids.set(std::move(ids));
}

std::vector<ui::Node>
render_provider_store_entries(std::span<StoreRecord const> stores,
                              ui::Signal<std::vector<std::int64_t>> const& expanded_store_ids,
                              ui::Signal<ProviderPage> const& page) {
    // Both signals are read before the loop, so they are read even when there are no stores yet.
    auto const& expanded = expanded_store_ids.get();
    auto const& shown_page = page.get();
    std::vector<ui::Node> entries;
    entries.reserve(stores.size());
    // Entries follow the order of `stores`. An expanded id without a store here has no effect, and
    // it stays in the list.
    for (auto const& store : stores)
        entries.push_back(store_entry(store, expanded_store_ids, page,
                                      std::ranges::find(expanded, store.store_id) != expanded.end(),
                                      shown_page));
    return entries;
}

} // namespace storvane::provider_workspace
