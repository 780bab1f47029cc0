/*
 * Creates a uniquely named folder, prepares a database file in it and deletes the folder with the
 * object. Users open their own connections through the path, and the object must outlive them.
 */
#pragma once

// A new database file with the current layout, in a temporary folder of its
// own that goes with it.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "database/LocalSchema.h"
#include "sqlite/Connection.h"

namespace storvane::bench {

class TempDatabase {
  public:
    TempDatabase() {
        std::string pattern = (std::filesystem::temp_directory_path() / "storvane-bench-XXXXXX").string();
        // mkdtemp replaces the six X's in the string itself, so the pattern holds the real name
        // afterwards.
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary directory");
        folder_ = pattern;
        auto connection = sqlite::Connection::open(file());
        if (!connection) throw std::runtime_error(connection.error().message);
        if (auto prepared = database::prepare_local_schema(*connection); !prepared)
            throw std::runtime_error(prepared.error().message);
    }
    ~TempDatabase() {
        // With an error code the removal reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // A copy would delete the folder while the other object still uses it.
    TempDatabase(TempDatabase const&) = delete;
    TempDatabase& operator=(TempDatabase const&) = delete;

    std::filesystem::path file() const { return folder_ / "stov-local.db"; }

  private:
    std::filesystem::path folder_;
};

} // namespace storvane::bench
