#pragma once

#include <string_view>

namespace storvane::desktop {

// The address of the app's page in the window: served by the window itself
// through its own URI scheme, never from the file system or the network.
inline constexpr std::string_view app_scheme = "storvane";
inline constexpr std::string_view app_origin = "storvane://app";
inline constexpr std::string_view app_page_uri = "storvane://app/index.html";

enum class NavigationVerdict {
    load,         // the first load of the app page
    open_outside, // a link the user followed: handed to the system's handler
    refuse,
};

struct NavigationRequest {
    std::string_view uri;
    bool app_page_loaded = false; // the window has already started its page
    bool new_window = false;      // a link or script asked for another window
    bool user_gesture = false;    // the user clicked
};

// The window shows its own page and nothing else: the first navigation to
// the app page loads it; a link the user follows to a web page, an e-mail
// address or a telephone number (http, https, mailto, tel) goes to the
// system; everything else (reloads, other pages, other schemes, navigations
// no click asked for) is refused.
NavigationVerdict judge_navigation(NavigationRequest const& request);

} // namespace storvane::desktop
