#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "database/Database.h"
#include "main/AppEnvironment.h"
#include "main/AsyncRuntime.h"
#include "main/FolderLock.h"
#include "updater/UpdateCheck.h"

namespace storvane::main {

// Why start-up ended before the window: the failing step's text and the
// underlying errors, outermost first.
struct StartupError {
    std::string message;
    std::vector<std::string> causes;

    // "Error: " and the message, then each cause on a line of its own.
    std::string description() const;
};

// What start-up hands the window: the local database, and the lock that
// keeps other copies of the program out of its folder while this one runs.
struct PreparedStart {
    database::Database database;
    FolderLock lock;
};

// What the start-up task needs, filled by the process entry from the
// compiled-in configuration.
struct StartupSettings {
    updater::UpdateSettings update;
    // "stov-local.db", relative to the working directory.
    std::filesystem::path database_file;
    AppEnvironment environment;
};

// The steps before the window, in order: the update check (its failure is
// written to `errors` as one line "Automatic update check failed: ..." and
// start-up goes on), then locking the database's folder against a second
// copy of the program (one that finds it locked touches nothing and ends
// with the error), then opening the database and bringing it to the
// current layout. None when an update was installed and started: the
// database is not touched and this process ends.
std::expected<std::optional<PreparedStart>, StartupError>
prepare_startup(AsyncRuntime& runtime, StartupSettings const& settings, std::ostream& errors);

} // namespace storvane::main
