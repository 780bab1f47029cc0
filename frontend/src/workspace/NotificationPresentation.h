#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "domain/Notification.h"
#include "ui/Node.h"

namespace storvane::workspace {

// The badge colours of a notification.
enum class NotificationTone : std::uint8_t { info, warning, critical };

// What the user sees of a notification: the row shows `title` and
// `summary`, the detail pane `category`, `title` and `body`.
struct NotificationPresentation {
    std::string summary;
    std::string body; // equal to `summary` for every kind but welcome
    std::string_view category;
    std::string_view title;
    NotificationTone tone = NotificationTone::info;
    std::uint8_t kind = 0; // the position of the kind in domain::Notification

    friend bool operator==(NotificationPresentation const&, NotificationPresentation const&) = default;
};

NotificationPresentation notification_presentation(domain::Notification const& notification);

// The square badge of a notification: coloured by tone, its line icon
// chosen by kind.
struct NotificationIconViewProps {
    NotificationTone tone = NotificationTone::info;
    std::uint8_t kind = 0;
    friend bool operator==(NotificationIconViewProps const&, NotificationIconViewProps const&) = default;
};
ui::Node NotificationIconView(NotificationIconViewProps const& props);

} // namespace storvane::workspace
