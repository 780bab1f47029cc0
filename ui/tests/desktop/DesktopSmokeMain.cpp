// storvane_desktop_smoke <directory of app.css>
//
// The desktop window with the end-to-end demonstration tree, for the smoke
// test that drives it under Xvfb: prints "first render" once the page shows
// the tree, "count N" for each counter click, "navigation refused" for
// each address the view would not load and "tree unmounted" when the tree
// goes; SIGTERM closes the window as its close button would.
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

#include "DemoTree.h"
#include "desktop/DesktopWindow.h"
#include "ui/Component.h"
#include "ui/Hooks.h"

namespace {

storvane::ui::Node ReportedTree() {
    storvane::ui::use_cleanup([] {
        std::printf("tree unmounted\n");
        std::fflush(stdout);
    });
    return storvane::ui::component<storvane::demo::DemoTree>();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory of app.css>\n", argv[0]);
        return 2;
    }
    // Ends with the test that started it, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    using namespace storvane;
    auto window = desktop::DesktopWindow::open({.asset_directory = argv[1]});
    if (!window) {
        std::fprintf(stderr, "Error: %s\n", window.error().c_str());
        return 1;
    }
    (*window)->on_first_render([] {
        std::printf("first render\n");
        std::fflush(stdout);
    });
    (*window)->on_refused_navigation([] {
        std::printf("navigation refused\n");
        std::fflush(stdout);
    });
    int status = (*window)->run(ui::component<ReportedTree>());
    std::printf("window closed\n");
    return status;
}
