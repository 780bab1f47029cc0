#include "main/DesktopStartup.h"

#include <iostream>

#include "database/ProjectionEvents.h"
#include "desktop/Launch.h"
#include "main/App.h"
#include "ui/Component.h"

namespace storvane::main {

void launch_desktop_ui(database::Database database, AppEnvironment environment) {
    desktop::launch_desktop({}, ui::component<App>(), std::move(database), database::ProjectionEvents(),
                            std::move(environment));
}

std::expected<void, StartupError> run_startup(AsyncRuntime& runtime, StartupSettings settings) {
    auto prepared = prepare_startup(runtime, settings, std::cerr);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    if (!*prepared) return {};
    // The folder stays locked while the window runs, to the process's end.
    auto started = std::move(**prepared);
    launch_desktop_ui(std::move(started.database), std::move(settings.environment));
}

} // namespace storvane::main
