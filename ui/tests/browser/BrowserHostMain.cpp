// storvane_browser_host <directory of app.css>
#include <csignal>
#include <cstdio>

#include <sys/prctl.h>

#include "BrowserHost.h"
#include "DemoTree.h"
#include "ui/Component.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory of app.css>\n", argv[0]);
        return 2;
    }
    // Ends with the test that started it, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    using namespace storvane;
    return browser_host::run_browser_host(
        {.asset_directory = argv[1], .make_root = [] { return ui::component<demo::DemoTree>(); }});
}
