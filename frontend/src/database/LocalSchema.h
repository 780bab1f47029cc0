#pragma once

#include "sqlite/Connection.h"
#include "sqlite/Error.h"

#include <cstdint>
#include <string_view>

namespace storvane::database {

// The layout of the local database file, stamped into its user version.
inline constexpr std::int64_t LOCAL_SCHEMA_VERSION = 22;

// The whole layout as one script. It is a hard reset: it drops every table
// of this and earlier layouts, creates the current tables empty, seeds the
// two progress rows at 0 and sets the user version, all in one transaction.
extern std::string_view const LOCAL_SCHEMA_SQL;

// Brings an opened file to the current layout: runs the script when the
// stored version is missing or below LOCAL_SCHEMA_VERSION, and changes
// nothing at that version or above. On failure the file keeps what it had.
sqlite::Status prepare_local_schema(sqlite::Connection& connection);

} // namespace storvane::database
