// What the window does with a navigation: its own page once, links the user
// follows to the system, nothing else.

#include "desktop/Navigation.h"

#include <gtest/gtest.h>

using namespace storvane::desktop;

namespace {

TEST(DesktopNavigation, LoadsOnlyItsOwnPageOnceAndHandsClickedLinksToTheSystem) {
    constexpr auto load = NavigationVerdict::load;
    constexpr auto outside = NavigationVerdict::open_outside;
    constexpr auto refuse = NavigationVerdict::refuse;
    struct Case {
        NavigationRequest request;
        NavigationVerdict verdict;
    };
    for (auto c : {
             Case{{.uri = app_page_uri}, load},
             // A reload, or the page again in a new window.
             Case{{.uri = app_page_uri, .app_page_loaded = true, .user_gesture = true}, refuse},
             Case{{.uri = app_page_uri, .new_window = true, .user_gesture = true}, refuse},
             // Nothing else is ever the first page.
             Case{{.uri = "storvane://app/elsewhere.html"}, refuse},
             Case{{.uri = "https://example.com/"}, refuse},
             Case{{.uri = "file:///etc/passwd"}, refuse},
             // Links the user follows.
             Case{{.uri = "mailto:ops@example.com", .app_page_loaded = true, .user_gesture = true}, outside},
             Case{{.uri = "tel:+15551234", .app_page_loaded = true, .user_gesture = true}, outside},
             Case{{.uri = "https://example.com/help", .app_page_loaded = true, .user_gesture = true},
                  outside},
             Case{{.uri = "HTTP://example.com/", .app_page_loaded = true, .user_gesture = true}, outside},
             Case{{.uri = "https://example.com/",
             .app_page_loaded = true,
             .new_window = true,
             .user_gesture = true},
                  outside},
             // ... but not without a click, nor to other schemes or pages.
             Case{{.uri = "https://example.com/", .app_page_loaded = true}, refuse},
             Case{{.uri = "storvane://app/elsewhere.html", .app_page_loaded = true, .user_gesture = true},
                  refuse},
             Case{{.uri = "javascript:alert(1)", .app_page_loaded = true, .user_gesture = true}, refuse},
             Case{{.uri = "file:///home/user/.ssh/id_rsa", .app_page_loaded = true, .user_gesture = true},
                  refuse},
             Case{{.uri = "data:text/html,<b>x</b>", .app_page_loaded = true, .user_gesture = true}, refuse},
             Case{{.uri = "about:blank", .app_page_loaded = true, .user_gesture = true}, refuse},
             Case{{.uri = "/relative", .app_page_loaded = true, .user_gesture = true}, refuse},
             Case{{.uri = "", .app_page_loaded = true, .user_gesture = true}, refuse},
         }) {
        EXPECT_EQ(judge_navigation(c.request), c.verdict)
            << c.request.uri << " loaded=" << c.request.app_page_loaded
            << " new_window=" << c.request.new_window << " gesture=" << c.request.user_gesture;
    }
}

} // namespace
