#pragma once

#include <optional>
#include <span>
#include <vector>

#include "ui/ActionChannel.h"
#include "ui/Node.h"
#include "ui/Signal.h"
#include "uuid/Uuid.h"
#include "workspace/Notifications.h"

namespace storvane::workspace {

// The entries the list shows, copied in their order: all of them, or only
// the unread ones when `unread_only` is set.
std::vector<NotificationEntry> next_visible_notification(std::span<NotificationEntry const> entries,
                                                         bool unread_only);

// One row of the notification list, keyed by the entry's message id: icon,
// title, unread dot, summary and time. A click selects the entry and, when
// it was unread, shows it read in `notifications` and sends MarkRead for
// it. Reads `selected`, so the calling component renders again when the
// selection changes.
ui::Node render_notification_row(NotificationEntry const& entry,
                                 ui::Signal<std::vector<NotificationEntry>> notifications,
                                 ui::Signal<std::optional<uuid::Uuid>> selected,
                                 ui::Coroutine<NotificationAction> actions);

// The notifications page of the merchant, provider and supplier shells: the
// list on the left, the selected notification on the right. It reads
// NotificationsContext and the ui::Coroutine<NotificationAction> context;
// `unread_only` is the shell's "All" / "Unread" switch, which it only reads.
//
//   component<NotificationsPage>({.unread_only = unread_only})
struct NotificationsPageProps {
    ui::Signal<bool> unread_only;
    friend bool operator==(NotificationsPageProps const&, NotificationsPageProps const&) = default;
};
ui::Node NotificationsPage(NotificationsPageProps const& props);

} // namespace storvane::workspace
