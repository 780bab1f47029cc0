#include "workspace/SidebarEntries.h"

#include "ui/Icon.h"

namespace storvane::workspace {

namespace {

ui::Node menu_icon(MenuIcon icon) {
    switch (icon) {
    case MenuIcon::Billing:
        return ui::icon("receipt-text", 17);
    case MenuIcon::Notifications:
        return ui::icon("bell", 17);
    case MenuIcon::Conversations:
        return ui::icon("messages-square", 17);
    case MenuIcon::Products:
        return ui::icon("boxes", 17);
    case MenuIcon::Orders:
        return ui::icon("package-check", 17);
    }
    return ui::nothing();
}

} // namespace

ui::Node MenuButton(MenuButtonProps const& props) {
    auto button =
        props.active
            ? ui::el("button").cls("flex w-full items-center gap-3 rounded-xl bg-white/12 px-3 py-2.5 "
                                   "text-left text-sm font-medium text-white")
            : ui::el("button").cls("flex w-full items-center gap-3 rounded-xl px-3 py-2.5 text-left text-sm "
                                   "text-emerald-50/65 transition hover:bg-white/8 hover:text-white");
    return std::move(button).on_click([onclick = props.onclick](ui::Event const& event) { onclick(event); })(
        ui::el("span").cls("flex w-5 items-center justify-center")(menu_icon(props.icon)),
        ui::el("span").cls("flex-1")(props.label),
        props.badge > 0 ? ui::Node(ui::el("span").cls("min-w-5 rounded-full bg-emerald-200 px-1.5 py-0.5 "
                                                      "text-center text-[10px] font-semibold text-[#173f30]")(
                              std::to_string(props.badge)))
                        : ui::nothing());
}

ui::Node StoreSubmenuButton(StoreSubmenuButtonProps const& props) {
    auto button =
        props.active
            ? ui::el("button").cls(
                  "block w-full rounded-lg bg-white/10 px-3 py-2 text-left text-xs font-medium text-white")
            : ui::el("button").cls("block w-full rounded-lg px-3 py-2 text-left text-xs text-white/55 "
                                   "transition hover:bg-white/8 hover:text-white");
    return std::move(button).on_click([onclick = props.onclick](ui::Event const& event) { onclick(event); })(
        props.label);
}

} // namespace storvane::workspace
