#pragma once

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "database/StoreError.h"
#include "domain/Notification.h"
#include "sqlite/Connection.h"
#include "time/Timestamp.h"
#include "toast/ToastSink.h"
#include "ui/ActionChannel.h"
#include "ui/Signal.h"
#include "uuid/Uuid.h"

// The user's notifications as every workspace but the administrator's shows
// them. They are written by the projection store; reading them is local
// only: nothing about it is sent to the service.
namespace storvane::workspace {

// One notification of the list, from one row of notification_projection.
struct NotificationEntry {
    uuid::Uuid message_id; // of the message that published it; the entry's key
    domain::Notification notification;
    time::Timestamp created_at;
    bool is_read = false;

    friend bool operator==(NotificationEntry const&, NotificationEntry const&) = default;
};

struct NotificationsContext {
    // Newest first; replaced whole by every successful load.
    ui::Signal<std::vector<NotificationEntry>> notifications;
    // True until the first load attempt has ended.
    ui::Signal<bool> loading;
};

// A hook: the context's two signals, made on the shell's first render.
NotificationsContext new_notifications_context();

namespace notification_action {
struct MarkRead {
    uuid::Uuid message_id;
    friend bool operator==(MarkRead const&, MarkRead const&) = default;
};
struct MarkAllRead {
    friend bool operator==(MarkAllRead const&, MarkAllRead const&) = default;
};
} // namespace notification_action

using NotificationAction = std::variant<notification_action::MarkRead, notification_action::MarkAllRead>;

// Every notification whose publishing message is stored, newest message
// first. One row that does not read fails the whole load.
database::StoreResult<std::vector<NotificationEntry>> load_notifications(sqlite::Connection& connection);

// Shows the entry with `message_id` (every entry, when none is named) read
// in the list kept in `notifications`, at once and without writing it: the
// read action that follows writes it, and a failed write reads the list
// anew. Leaves the signal untouched when nothing was unread.
void show_read(ui::Signal<std::vector<NotificationEntry>> const& notifications,
               std::optional<uuid::Uuid> const& message_id);

// Marks one notification read; publishes the notifications topic when a row
// changed. Already read, or unknown: success, nothing published.
database::StoreStatus mark_notification_read(sqlite::Connection& connection,
                                             database::ProjectionEvents const& events,
                                             uuid::Uuid const& message_id);

// Marks every unread notification read; publishes the topic when any was.
database::StoreStatus mark_all_notifications_read(sqlite::Connection& connection,
                                                  database::ProjectionEvents const& events);

// The notification coroutine: loads the list into `context`, reloads it
// after every change of the notifications (its own marks included), and
// carries out the read actions one at a time, in the order sent. Failures
// become toasts; it ends when the action queue or the subscription ends.
boost::asio::awaitable<void> run_notification_actions(NotificationsContext context,
                                                      database::Database database,
                                                      database::ProjectionEvents events,
                                                      std::shared_ptr<toast::ToastSink> toasts,
                                                      ui::Actions<NotificationAction> actions);

// The hook the merchant, provider and supplier shells call: starts the
// coroutine on `context` and provides its handle to everything below as the
// context ui::Coroutine<NotificationAction>.
ui::Coroutine<NotificationAction> use_notification_actions(NotificationsContext context);

} // namespace storvane::workspace
