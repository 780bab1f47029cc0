#pragma once

#include <optional>
#include <type_traits>

#include "base/Try.h"
#include "database/StoreError.h"
#include "sqlite/Statement.h"

namespace storvane::database {

// Reads the one JSON column of a query that gives at most one row of
// interest: no row is no value (each caller words that case itself); a
// column that is NULL or not text is the engine's error; text that does not
// parse is the JSON reader's error. Only the first row is read.
//
//   auto query = SV_TRY(connection.prepare("SELECT bill_json FROM ...", id));
//   auto bill = SV_TRY(read_json_column(query, domain::parse_bill_projection_column));
template <class Parse>
auto read_json_column(sqlite::Statement& query, Parse parse)
    -> StoreResult<std::optional<typename std::invoke_result_t<Parse&, std::string_view>::value_type>> {
    if (!SV_TRY(query.step())) return std::nullopt;
    auto text = SV_TRY(query.column_text_view(0));
    return SV_TRY(parse(text));
}

} // namespace storvane::database
