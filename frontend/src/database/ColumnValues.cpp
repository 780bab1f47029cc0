#include "database/ColumnValues.h"

namespace storvane::database {

std::string column_time_text(time::Timestamp instant) {
    std::string text;
    time::write_rfc3339(text, instant);
    // The writer always ends in the UTC designator.
    text.pop_back();
    text += "+00:00";
    return text;
}

StoreResult<uuid::Uuid> parse_user_id_column(std::string_view text) {
    auto id = uuid::Uuid::parse(text);
    if (!id) return refuse(std::move(id).error());
    return *id;
}

} // namespace storvane::database
