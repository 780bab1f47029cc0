#include <algorithm>
#include <optional>

#include "ui/Awaited.h"
#include "ui/FirstOf.h"
#include "ui/Hooks.h"
#include "workspace/Notifications.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::workspace {

NotificationsContext new_notifications_context() {
    return {ui::use_signal(std::vector<NotificationEntry>()), ui::use_signal(true)};
}

void show_read(ui::Signal<std::vector<NotificationEntry>> const& notifications,
               std::optional<uuid::Uuid> const& message_id) {
    auto const shown_read = [&](NotificationEntry const& entry) {
        return !entry.is_read && (!message_id || entry.message_id == *message_id);
    };
    if (!std::ranges::any_of(notifications.peek(), shown_read)) return;
    notifications.update([&](std::vector<NotificationEntry>& entries) {
        for (auto& entry : entries)
            if (shown_read(entry)) entry.is_read = true;
    });
}

boost::asio::awaitable<void> run_notification_actions(NotificationsContext context,
                                                      database::Database database,
                                                      database::ProjectionEvents events,
                                                      std::shared_ptr<toast::ToastSink> toasts,
                                                      ui::Actions<NotificationAction> actions) {
    // Subscribed before the first load, so that no change made during it is
    // missed.
    auto changes = ui::awaited<database::ProjectionTopicSet>(
        [subscription = database::subscribe_projection_changes(
             events, {database::ProjectionTopic::Notifications})]() mutable {
            return database::wait_for_projection_change(subscription);
        });
    bool reload = true;
    for (;;) {
        if (reload) {
            auto loaded = co_await database.run(&load_notifications);
            if (loaded)
                context.notifications.set(std::move(*loaded));
            else
                toasts->push("Unable to load notifications: " + loaded.error().message);
            context.loading.set(false);
            reload = false;
        }
        auto next = co_await ui::first_of(actions, changes);
        if (next.is_ended()) co_return;
        if (next.second()) {
            // Only the fact of the change counts: the list is read anew.
            reload = true;
            continue;
        }
        auto const* mark = std::get_if<notification_action::MarkRead>(next.first());
        // Shown read at once, in the frame of the click that marked it,
        // rather than after the write and a read of the list.
        show_read(context.notifications, mark ? std::optional(mark->message_id) : std::nullopt);
        if (mark) {
            auto work = [events, id = mark->message_id](sqlite::Connection& connection) {
                return mark_notification_read(connection, events, id);
            };
            auto marked = co_await database.write(std::move(work));
            if (!marked) toasts->push("Unable to mark the notification as read: " + marked.error().message);
            reload = !marked;
        } else {
            auto work = [events](sqlite::Connection& connection) {
                return mark_all_notifications_read(connection, events);
            };
            auto marked = co_await database.write(std::move(work));
            if (!marked) toasts->push("Unable to mark all notifications as read: " + marked.error().message);
            reload = !marked;
        }
    }
}

ui::Coroutine<NotificationAction> use_notification_actions(NotificationsContext context) {
    auto database = use_database();
    auto events = use_projection_events();
    auto toasts = use_toasts();
    return ui::use_coroutine<NotificationAction>([=](ui::Actions<NotificationAction> actions) {
        return run_notification_actions(context, database, events, toasts, std::move(actions));
    });
}

} // namespace storvane::workspace
