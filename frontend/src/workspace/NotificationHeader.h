#pragma once

#include <cstddef>
#include <string_view>

#include "ui/ActionChannel.h"
#include "ui/Node.h"
#include "ui/Signal.h"
#include "workspace/Notifications.h"

namespace storvane::workspace {

// The classes that tell one role's notifications header from another's.
// An empty `container` leaves the two controls side by side in the header.
struct NotificationHeaderStyle {
    std::string_view container;
    std::string_view switch_group;
    std::string_view mark_all;
};

// The header controls of a notifications page: the "All" / "Unread (n)"
// switch over `unread_only`, and "Mark all as read", disabled while nothing
// is unread.
ui::Node notification_header_controls(ui::Signal<bool> const& unread_only, std::size_t unread_count,
                                      ui::Coroutine<NotificationAction> const& actions,
                                      NotificationHeaderStyle const& style);

} // namespace storvane::workspace
