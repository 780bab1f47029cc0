#pragma once

// Reading a database file the plain way, to check what the program wrote
// without going through its own layer.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sqlite3.h>

namespace storvane::testing {

using SqlRow = std::vector<std::optional<std::string>>;

// Every row of `sql`, each column as its text (integers in decimal), NULL
// as no value.
inline std::vector<SqlRow> sql_rows(std::filesystem::path const& file, std::string_view sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + file.string());
    }
    sqlite3_busy_timeout(db, 5000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement, nullptr) != SQLITE_OK) {
        std::string const message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("cannot prepare: " + message);
    }
    std::vector<SqlRow> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        SqlRow row;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            if (sqlite3_column_type(statement, column) == SQLITE_NULL)
                row.emplace_back();
            else
                row.emplace_back(reinterpret_cast<char const*>(sqlite3_column_text(statement, column)));
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// The single value of a one-row, one-column query.
inline std::string sql_value(std::filesystem::path const& file, std::string_view sql) {
    auto const rows = sql_rows(file, sql);
    if (rows.size() != 1 || rows[0].size() != 1 || !rows[0][0])
        throw std::runtime_error("expected one value from: " + std::string(sql));
    return *rows[0][0];
}

inline std::int64_t sql_count(std::filesystem::path const& file, std::string_view sql) {
    return std::stoll(sql_value(file, sql));
}

// Every table with all its rows, sorted, as one text: two files with the
// same content give the same text whatever order the rows were written in.
inline std::string dump_tables(std::filesystem::path const& file) {
    std::string dump;
    // The change counts tell how often rows changed, not what they hold:
    // files with the same rows, written by different histories, count apart.
    for (auto const& table : sql_rows(file, "SELECT name FROM sqlite_master WHERE type = 'table' AND name <> "
                                            "'projection_change_count' ORDER BY name")) {
        dump += "== " + *table[0] + '\n';
        std::vector<std::string> lines;
        for (auto const& row : sql_rows(file, "SELECT * FROM \"" + *table[0] + "\"")) {
            std::string line;
            for (auto const& cell : row)
                line += (cell ? *cell : std::string("NULL")) + '|';
            lines.push_back(std::move(line));
        }
        std::ranges::sort(lines);
        for (auto const& line : lines)
            dump += line + '\n';
    }
    return dump;
}

} // namespace storvane::testing
