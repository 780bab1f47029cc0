#pragma once

#include "mcp/JsonValue.h"

namespace storvane::mcp {

// The JSON Schema (draft 2020-12) document that describes the arguments of
// upload_order to agents, with the three order records under "$defs". It
// informs; it validates nothing: the bounds it names are the service's to
// enforce. Built on first use and kept; every object lists its members in
// ascending byte order of their names.
JsonValue const& upload_order_parameters_type_schema();

} // namespace storvane::mcp
