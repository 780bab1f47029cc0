#include "main/DesktopStartup.h"

#include <chrono>
#include <iostream>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "database/ProjectionEvents.h"
#include "desktop/Launch.h"
#include "main/App.h"
#include "ui/Component.h"

namespace storvane::main {

namespace {

// However long a write that the close cut off in its middle holds the log:
// the process ends then anyway, the log as it is (nothing in it is lost).
constexpr auto log_emptying_bound = std::chrono::seconds(5);

// The process ends without closing the database's connections (some are
// held by work still winding down on the runtime's threads), so nothing
// would copy the write-ahead log into the file: the next start would read
// through all of it, up to the log's size limit.
void empty_log_before_end(database::Database const& database, boost::asio::any_io_executor const& io) {
    auto emptied = boost::asio::co_spawn(io, database.empty_log(), boost::asio::use_future);
    (void)emptied.wait_for(log_emptying_bound);
}

} // namespace

void launch_desktop_ui(database::Database database, AppEnvironment environment,
                       boost::asio::any_io_executor io) {
    desktop::DesktopConfig config;
    config.before_end = [database, io] { empty_log_before_end(database, io); };
    desktop::launch_desktop(std::move(config), ui::component<App>(), std::move(database),
                            database::ProjectionEvents(), std::move(environment));
}

std::expected<void, StartupError> run_startup(AsyncRuntime& runtime, StartupSettings settings) {
    auto prepared = prepare_startup(runtime, settings, std::cerr);
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    if (!*prepared) return {};
    // The folder stays locked while the window runs, to the process's end.
    auto started = std::move(**prepared);
    launch_desktop_ui(std::move(started.database), std::move(settings.environment), runtime.io());
}

} // namespace storvane::main
