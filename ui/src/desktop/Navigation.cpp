#include "desktop/Navigation.h"

#include "ui/Markup.h"

namespace storvane::desktop {

NavigationVerdict judge_navigation(NavigationRequest const& request) {
    auto uri = request.uri;
    if (!request.new_window && !request.app_page_loaded && uri == app_page_uri)
        return NavigationVerdict::load;
    // The web view hands over absolute URIs; the schemes a component may link
    // to are those the runtime lets stand in an href.
    auto colon = uri.find(':');
    bool absolute = colon != std::string_view::npos && colon < uri.find_first_of("/?#");
    if (absolute && ui::is_safe_url(uri) && request.user_gesture) return NavigationVerdict::open_outside;
    return NavigationVerdict::refuse;
}

} // namespace storvane::desktop
