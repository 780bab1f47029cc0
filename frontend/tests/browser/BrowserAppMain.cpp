// storvane_browser_app <directory of app.css>
//
// The program's own root component, App, served by the browser host so that
// a test drives the real workspaces in a real browser. Started like the
// program: the local database in the working directory, the per-user key
// below XDG_DATA_HOME, the settings of the test configuration, and the
// service at the base URL in STORVANE_TEST_SERVICE_URL. Prints the page's
// address on standard output, then serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include <sys/prctl.h>

#include "BrowserHost.h"
#include "database/ProjectionEvents.h"
#include "main/App.h"
#include "main/Configuration.h"
#include "ui/Component.h"

int main(int argc, char** argv) {
    namespace sv = storvane;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <directory of app.css>\n", argv[0]);
        return 2;
    }
    // Ends with the test that started it, however that ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);

    auto runtime = sv::main::AsyncRuntime::build();
    if (!runtime) {
        std::fprintf(stderr, "Failed building the Runtime: %s\n", runtime.error().c_str());
        return 1;
    }
    auto configured = sv::main::settings_from_configuration(**runtime);
    if (!configured) {
        std::fprintf(stderr, "%s\n", configured.error().c_str());
        return 2;
    }
    auto settings = std::move(*configured);
    // The page shows where the agent endpoint is; a free port keeps runs
    // in parallel apart.
    settings.environment.agent_port = 0;

    auto prepared = sv::main::prepare_startup(**runtime, settings, std::cerr);
    if (!prepared) {
        std::fputs(prepared.error().description().c_str(), stderr);
        return 1;
    }
    if (!*prepared) return 0;
    sv::database::Database database = std::move((*prepared)->database);
    sv::database::ProjectionEvents const events;
    sv::main::AppEnvironment const environment = std::move(settings.environment);
    int status = sv::browser_host::run_browser_host({
        .asset_directory = argv[1],
        .make_root = [] { return sv::ui::component<sv::main::App>(); },
        .provide_contexts =
            [&](sv::ui::Runtime& tree) {
                tree.provide_root(database);
                tree.provide_root(events);
                tree.provide_root(environment);
            },
    });
    // As the program does when its window closes: the workers are not
    // joined, one may be waiting out a request.
    std::fflush(nullptr);
    std::_Exit(status);
}
