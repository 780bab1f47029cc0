#pragma once

#include <string>
#include <string_view>

#include "database/StoreError.h"
#include "json/PlainEnum.h"
#include "time/Timestamp.h"
#include "uuid/Uuid.h"

// The plain (non-JSON) column values of the projection tables: user ids,
// enumeration texts and the times the projector writes.
namespace storvane::database {

// A time as the projection tables keep it in their text columns: the JSON
// form of the instant with the offset written +00:00 instead of Z
// ("2024-05-01T10:00:00.500+00:00").
std::string column_time_text(time::Timestamp instant);

// A user id read from a column; text that is no UUID gives the UUID
// parser's own reason.
StoreResult<uuid::Uuid> parse_user_id_column(std::string_view text);

// An enumeration stored as its name ("merchant", "active"): the exact name,
// case-sensitive; any other text is refused.
template <json::PlainEnum T> StoreResult<T> parse_enum_column(std::string_view text) {
    auto const& names = json::EnumNames<T>::table();
    for (std::size_t k = 0; k < names.size(); ++k)
        if (names[k] == text) return json::EnumNames<T>::values[k];
    return refuse("Matching variant not found");
}

} // namespace storvane::database
