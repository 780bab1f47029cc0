#include "workspace/NotificationHeader.h"

#include <string>
#include <utility>

#include "ui/Component.h"

namespace storvane::workspace {

namespace {

ui::Element filter_switch(bool active) {
    return active ? ui::el("button").cls(
                        "rounded-lg bg-emerald-50 px-3 py-2 text-xs font-medium text-emerald-800")
                  : ui::el("button").cls("rounded-lg px-3 py-2 text-xs text-stone-500 hover:bg-stone-100");
}

} // namespace

ui::Node notification_header_controls(ui::Signal<bool> const& unread_only, std::size_t unread_count,
                                      ui::Coroutine<NotificationAction> const& actions,
                                      NotificationHeaderStyle const& style) {
    bool const only_unread = unread_only.get();
    auto switches = ui::el("div").cls(style.switch_group)(
        filter_switch(!only_unread).on_click([unread_only] { unread_only.set(false); })("All"),
        filter_switch(only_unread).on_click([unread_only] {
            unread_only.set(true);
        })("Unread (" + std::to_string(unread_count) + ")"));
    auto mark_all =
        ui::el("button").cls(style.mark_all).flag("disabled", unread_count == 0).on_click([actions] {
            actions.send(notification_action::MarkAllRead{});
        })("Mark all as read");
    if (style.container.empty()) return ui::fragment(std::move(switches), std::move(mark_all));
    return ui::el("div").cls(style.container)(std::move(switches), std::move(mark_all));
}

} // namespace storvane::workspace
