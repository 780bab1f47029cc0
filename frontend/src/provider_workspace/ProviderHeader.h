#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "provider_workspace/ProviderContexts.h"
#include "provider_workspace/ProviderPage.h"
#include "ui/ActionChannel.h"
#include "ui/Node.h"
#include "ui/Signal.h"
#include "workspace/Notifications.h"

namespace storvane::provider_workspace {

// The shell's header switches and dialog flag.
struct HeaderSwitches {
    ui::Signal<bool> unread_only;
    ui::Signal<bool> contacts_only;
    ui::Signal<bool> add_contact_open;
};

// The header's title: the page's name, or for a store page the store's
// name ("Store" while its record is missing).
std::string provider_page_title(ProviderPage const& page, std::span<StoreRecord const> stores);

// The store of a store page's record, or none.
StoreRecord const* find_store(std::span<StoreRecord const> stores, std::int64_t store_id);

// The header: a back button on the certification page, the title, and the
// controls of the notifications and conversations pages.
ui::Node provider_header(ProviderPage const& page, std::span<StoreRecord const> stores,
                         ui::Signal<ProviderPage> const& page_signal, HeaderSwitches const& switches,
                         std::size_t unread_notifications,
                         ui::Coroutine<workspace::NotificationAction> const& notification_actions);

} // namespace storvane::provider_workspace
