// The program's launch when no window can be opened.

#include "desktop/Launch.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ui/Component.h"
#include "ui/Hooks.h"

using namespace storvane;

namespace {

struct Database {
    std::string file;
};

ui::Node Root() {
    return ui::el("p")(ui::use_context<Database>().file);
}

TEST(DesktopLaunchDeathTest, WithoutADisplayTheProcessEndsWithAnErrorAndStatusOne) {
    EXPECT_EXIT(
        {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            desktop::launch_desktop({}, ui::component<Root>(), Database{"stov-local.db"},
                                    std::make_shared<int>(0));
        },
        testing::ExitedWithCode(1), "Error: unable to open a window: no display");
}

} // namespace
