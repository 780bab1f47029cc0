#pragma once

#include "database/Database.h"
#include "main/AppEnvironment.h"
#include "main/Startup.h"

// The start-up steps that open the window. They live in the program itself,
// which links the desktop host; the library below it does not.
namespace storvane::main {

// Opens the window with App as its root, on the calling (main) thread, with
// the root contexts in this order: the database, a new empty
// ProjectionEvents registry, the environment. Runs the window's event loop
// and ends the process when the window is closed; never returns.
// Before the process ends, the database's write-ahead log is emptied, in a
// bounded wait on `io`.
[[noreturn]] void launch_desktop_ui(database::Database database, AppEnvironment environment,
                                    boost::asio::any_io_executor io);

// The whole start-up task: prepare_startup (its update-check line on the
// error stream), then the window. Returns only when an update was installed
// and started (success) or when start-up failed.
std::expected<void, StartupError> run_startup(AsyncRuntime& runtime, StartupSettings settings);

} // namespace storvane::main
