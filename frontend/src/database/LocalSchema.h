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

// The conversation of a stored message, as the index of the messages by
// conversation holds it: NULL for text that is not JSON, so that a damaged
// row neither fails the index nor hides the others. A query that is to use
// the index names the conversation with this same expression.
inline constexpr std::string_view MESSAGE_CONVERSATION_SQL =
    "CASE WHEN json_valid(message_json) THEN json_extract(message_json, '$.conversation_id') END";

// Brings an opened file to the current layout: runs the script when the
// stored version is missing or below LOCAL_SCHEMA_VERSION, and changes no
// table at that version or above. At that version it then adds the indexes
// that are missing (they change no table and need no new version, so a file
// that an earlier build prepared gets them too); a file above it belongs to
// a later build, which keeps its own. A script that fails leaves the file as
// it was.
sqlite::Status prepare_local_schema(sqlite::Connection& connection);

} // namespace storvane::database
