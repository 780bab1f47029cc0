#pragma once

#include <cstdint>
#include <string>

#include "ui/Callback.h"
#include "ui/Event.h"
#include "ui/Node.h"

// The entries from which every role shell builds its dark sidebar.
namespace storvane::workspace {

// The line icon of a menu entry, named after the page it usually opens.
enum class MenuIcon : std::uint8_t { Billing, Notifications, Conversations, Products, Orders };

// One top-level entry: icon, label and, when `badge` is not 0, a count.
//
//   component<MenuButton>({.label = "Billing", .badge = 0, .onclick = open_billing,
//                          .icon = MenuIcon::Billing, .active = on_billing})
struct MenuButtonProps {
    std::string label;
    std::uint64_t badge = 0;
    ui::Callback<void(ui::Event const&)> onclick;
    MenuIcon icon = MenuIcon::Billing;
    bool active = false;
    friend bool operator==(MenuButtonProps const&, MenuButtonProps const&) = default;
};
ui::Node MenuButton(MenuButtonProps const& props);

// One entry of the submenu under an expanded store ("Orders", ...).
struct StoreSubmenuButtonProps {
    std::string label;
    ui::Callback<void(ui::Event const&)> onclick;
    bool active = false;
    friend bool operator==(StoreSubmenuButtonProps const&, StoreSubmenuButtonProps const&) = default;
};
ui::Node StoreSubmenuButton(StoreSubmenuButtonProps const& props);

} // namespace storvane::workspace
