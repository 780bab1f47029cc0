#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "time/Timestamp.h"
#include "uuid/Uuid.h"

namespace storvane::domain::testing {

inline uuid::Uuid id(std::string_view text) {
    return *uuid::Uuid::parse(text);
}
inline time::Timestamp at(std::string_view text) {
    return *time::parse_rfc3339(text);
}

// Two user or message ids used throughout the tables.
inline constexpr std::string_view U = "67e55044-10b1-426f-9247-bb680e5fe0c8";
inline constexpr std::string_view M = "0190f2a4-7b1c-7d3e-8f40-123456789abc";

// Writes the two ids into a table's JSON text in place of "$U" and "$M".
inline std::string with_ids(std::string text) {
    for (auto [mark, value] : {std::pair{std::string_view("$U"), U}, std::pair{std::string_view("$M"), M}})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

// Runs `check` on every row of a table, each failure naming its row. One
// test per table keeps the test processes few.
template <class Row, class F> void for_each_row(std::vector<Row> const& table, F&& check) {
    for (auto const& row : table) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

} // namespace storvane::domain::testing
