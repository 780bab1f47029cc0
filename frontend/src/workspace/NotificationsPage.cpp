#include "workspace/NotificationsPage.h"

#include <algorithm>

#include "ui/Component.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "ui/WindowedList.h"
#include "workspace/NotificationPresentation.h"
#include "workspace/TimeText.h"

namespace storvane::workspace {

std::vector<NotificationEntry> next_visible_notification(std::span<NotificationEntry const> entries,
                                                         bool unread_only) {
    std::vector<NotificationEntry> visible;
    for (auto const& entry : entries)
        if (!unread_only || !entry.is_read) visible.push_back(entry);
    return visible;
}

namespace {

struct NotificationRowProps {
    NotificationEntry entry;
    ui::Signal<std::vector<NotificationEntry>> notifications;
    ui::Signal<std::optional<uuid::Uuid>> selected;
    ui::Coroutine<NotificationAction> actions;
    friend bool operator==(NotificationRowProps const&, NotificationRowProps const&) = default;
};

ui::Node NotificationRow(NotificationRowProps const& props) {
    return render_notification_row(props.entry, props.notifications, props.selected, props.actions);
}

ui::Element row_button(bool selected, bool read) {
    if (selected) return ui::el("button").cls("w-full border-b border-stone-200 bg-emerald-50/70 px-4 py-4");
    if (read)
        return ui::el("button").cls(
            "w-full border-b border-stone-200 bg-white px-4 py-4 transition hover:bg-stone-50");
    return ui::el("button").cls(
        "w-full border-b border-stone-200 bg-emerald-50/25 px-4 py-4 transition hover:bg-emerald-50/60");
}

ui::Node notification_list(std::vector<NotificationEntry> const& visible, bool loading, bool unread_only,
                           ui::Signal<std::vector<NotificationEntry>> notifications,
                           ui::Signal<std::optional<uuid::Uuid>> selected,
                           ui::Coroutine<NotificationAction> const& actions) {
    if (loading) return ui::el("p").cls("p-6 text-sm text-stone-400")("Loading notifications…");
    if (!visible.empty()) {
        std::vector<NotificationRowProps> rows;
        rows.reserve(visible.size());
        std::optional<std::size_t> chosen;
        for (auto const& entry : visible) {
            if (selected.peek() == entry.message_id) chosen = rows.size();
            rows.push_back({entry, notifications, selected, actions});
        }
        // A row is 121 pixels tall with a one-line summary; the page
        // measures the rows it draws.
        return ui::windowed_list<NotificationRow>(
            {.row_height = 121, .measured = true}, std::move(rows),
            [](NotificationRowProps const& row) { return row.entry.message_id.to_string(); }, chosen);
    }
    return ui::el("div").cls("flex h-full min-h-80 flex-col items-center justify-center px-8 text-center")(
        ui::el("div").cls(
            "flex h-10 w-10 items-center justify-center rounded-xl bg-stone-100 text-stone-400")(
            ui::icon("bell", 18)),
        ui::el("p").cls("mt-4 text-sm font-medium text-stone-600")(unread_only ? "No unread notifications"
                                                                               : "No notifications yet"),
        ui::el("p").cls("mt-1 text-xs leading-5 text-stone-400")(
            "Important task, order, and account changes will appear here."));
}

ui::Node notification_detail(NotificationEntry const* entry) {
    if (!entry)
        return ui::el("div").cls(
            "flex h-full min-h-[28rem] flex-col items-center justify-center text-center")(
            ui::el("div").cls(
                "flex h-14 w-14 items-center justify-center rounded-2xl bg-emerald-50 text-emerald-800")(
                ui::icon("messages-square", 22)),
            ui::el("p").cls("mt-4 text-sm font-medium text-stone-700")("Select a notification"),
            ui::el("p").cls("mt-1 text-xs text-stone-400")(
                "Choose a notification on the left to view its details."));
    auto const presentation = notification_presentation(entry->notification);
    return ui::el("div").cls("mx-auto max-w-[42rem]")(
        ui::el("div").cls("flex items-center gap-3")(
            ui::component<NotificationIconView>({presentation.tone, presentation.kind}),
            ui::el("div")(
                ui::el("p").cls("text-[11px] font-semibold uppercase tracking-[.14em] text-emerald-800")(
                    std::string(presentation.category)),
                ui::el("p").cls("mt-0.5 text-xs text-stone-400")(
                    format_utc(entry->created_at, "%B %-d, %Y at %H:%M")))),
        ui::el("h2").cls("mt-6 text-xl font-semibold text-[#17211b]")(std::string(presentation.title)),
        ui::el("p").cls("mt-5 whitespace-pre-line text-sm leading-7 text-stone-600")(presentation.body));
}

} // namespace

ui::Node render_notification_row(NotificationEntry const& entry,
                                 ui::Signal<std::vector<NotificationEntry>> notifications,
                                 ui::Signal<std::optional<uuid::Uuid>> selected,
                                 ui::Coroutine<NotificationAction> actions) {
    auto const presentation = notification_presentation(entry.notification);
    bool const is_selected = selected.get() == entry.message_id;
    auto title = entry.is_read ? ui::el("p").cls("truncate text-sm font-medium text-stone-700")
                               : ui::el("p").cls("truncate text-sm font-semibold text-[#17211b]");
    auto key = entry.message_id.to_string();
    return row_button(is_selected, entry.is_read)
        .key(std::move(key))
        .on_single_click([notifications, selected, actions, id = entry.message_id, unread = !entry.is_read] {
            // The count drops in the render of the selection, not in one
            // after the read action has been taken.
            if (unread) show_read(notifications, id);
            selected.set(id);
            if (unread) actions.send(notification_action::MarkRead{id});
        })(
            ui::el("div").cls("flex items-start gap-3")(
                ui::component<NotificationIconView>({presentation.tone, presentation.kind}),
                ui::el("div").cls("min-w-0 flex-1 text-left")(
                    ui::el("div").cls("flex items-center gap-2")(
                        std::move(title)(std::string(presentation.title)),
                        entry.is_read
                            ? ui::nothing()
                            : ui::Node(ui::el("span").cls("h-2 w-2 shrink-0 rounded-full bg-emerald-600"))),
                    ui::el("p").cls("mt-1 line-clamp-2 text-xs leading-5 text-stone-500")(
                        presentation.summary),
                    ui::el("p").cls("mt-2 text-[11px] text-stone-400")(
                        format_utc(entry.created_at, "%b %-d %H:%M")))));
}

ui::Node NotificationsPage(NotificationsPageProps const& props) {
    auto selected = ui::use_signal(std::optional<uuid::Uuid>());
    auto const& context = ui::use_context<NotificationsContext>();
    auto const& actions = ui::use_context<ui::Coroutine<NotificationAction>>();
    auto const& entries = context.notifications.get();
    bool const unread_only = props.unread_only.get();
    auto const visible = next_visible_notification(entries, unread_only);
    // Looked up in the whole list, so that an entry marked read while only
    // unread ones are listed stays in the detail pane.
    auto const chosen = selected.get();
    auto const found =
        std::ranges::find_if(entries, [&](auto const& entry) { return entry.message_id == chosen; });
    NotificationEntry const* shown = chosen && found != entries.end() ? &*found : nullptr;
    return ui::el("section").cls("grid h-full min-h-0 grid-cols-[22rem_minmax(0,1fr)] bg-white")(
        ui::el("aside").cls("min-h-0 overflow-y-auto border-r border-stone-200 bg-stone-50/50")(
            notification_list(visible, context.loading.get(), unread_only, context.notifications, selected,
                              actions)),
        ui::el("article").cls("min-h-0 overflow-y-auto px-10 py-10")(notification_detail(shown)));
}

} // namespace storvane::workspace
