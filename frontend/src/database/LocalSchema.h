#pragma once

#include <cstdint>
#include <string_view>

#include "sqlite/Connection.h"
#include "sqlite/Error.h"

namespace storvane::database {

// The layout of the local database file, stamped into its user version.
inline constexpr std::int64_t LOCAL_SCHEMA_VERSION = 22;

// The whole layout as one script. It is a hard reset: it drops every table
// of this and earlier layouts, creates the current tables empty, seeds the
// two progress rows at 0 and sets the user version, all in one transaction.
extern std::string_view const LOCAL_SCHEMA_SQL;

// Brings an opened file to the current layout: runs the script when the
// stored version is missing or below LOCAL_SCHEMA_VERSION, and leaves a
// file above it alone (it belongs to a later build). At the version it then
// adds, when any is missing, what this build keeps beside the script's
// tables (see LocalSchema.cpp); they need no new version, so a file that an
// earlier build prepared or wrote to gets them too. A file that has them
// all is opened with one read of its version and nothing else. A script or
// an addition that fails leaves the file as it was.
sqlite::Status prepare_local_schema(sqlite::Connection& connection);

} // namespace storvane::database
