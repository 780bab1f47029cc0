#include "main/Startup.h"

#include <exception>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>

#include "database/LocalSchema.h"
#include "sqlite/Connection.h"

namespace storvane::main {

namespace net = boost::asio;

std::string StartupError::description() const {
    std::string text = "Error: " + message + "\n";
    for (auto const& cause : causes)
        text += "Caused by: " + cause + "\n";
    return text;
}

namespace {

std::expected<updater::UpdateOutcome, updater::UpdateError>
run_update_check(AsyncRuntime& runtime, updater::UpdateSettings settings) {
    auto check = updater::check_for_update(runtime.io(), std::move(settings));
    try {
        return net::co_spawn(runtime.io(), std::move(check), net::use_future).get();
    } catch (std::exception const& failure) {
        return updater::update_failure("the update check stopped", failure.what());
    }
}

std::expected<database::Database, StartupError> open_local_database(AsyncRuntime& runtime,
                                                                    std::filesystem::path const& file) {
    auto const failed = [&](char const* what, sqlite::Error const& error) {
        return std::unexpected(StartupError{std::string(what) + " " + file.string(), {error.message}});
    };
    // The file is judged as it was found: one that is refused keeps its
    // rights and its journal. The handle's connections take it on.
    {
        auto connection = sqlite::Connection::open_as_found(file);
        if (!connection) return failed("unable to open the local database", connection.error());
        if (auto prepared = database::prepare_local_schema(*connection); !prepared)
            return failed("unable to prepare the local database", prepared.error());
    }
    auto database = database::Database::open(file, runtime.database_workers(), runtime.io());
    if (!database) return failed("unable to open the local database", database.error());
    return std::move(*database);
}

std::expected<FolderLock, StartupError> lock_folder(std::filesystem::path const& database_file) {
    auto lock = FolderLock::take(database_file);
    if (lock) return std::move(*lock);
    auto const file = FolderLock::file_for(database_file).string();
    if (lock.error().in_use)
        return std::unexpected(
            StartupError{"Storvane is already open in this folder; use that window, or close it first",
                         {"another process holds " + file}});
    return std::unexpected(StartupError{"unable to lock the folder of the local database with " + file,
                                        {std::move(lock.error().cause)}});
}

} // namespace

std::expected<std::optional<PreparedStart>, StartupError>
prepare_startup(AsyncRuntime& runtime, StartupSettings const& settings, std::ostream& errors) {
    auto update = run_update_check(runtime, settings.update);
    if (!update)
        errors << "Automatic update check failed: " << update.error().chain() << std::endl;
    else if (*update == updater::UpdateOutcome::installed)
        return std::nullopt;
    // Taken after the update step: the version it starts opens the folder
    // while this process ends.
    auto lock = lock_folder(settings.database_file);
    if (!lock) return std::unexpected(std::move(lock.error()));
    auto database = open_local_database(runtime, settings.database_file);
    if (!database) return std::unexpected(std::move(database.error()));
    return PreparedStart{std::move(*database), std::move(*lock)};
}

} // namespace storvane::main
