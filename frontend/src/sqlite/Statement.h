#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/Error.h"

struct sqlite3_stmt;

namespace storvane::sqlite {

namespace detail {
struct ConnectionState;
}

// Bytes bound as a BLOB; a wrapper so that bytes never bind as text by accident.
struct Blob {
    std::span<std::byte const> bytes;
};

// One prepared statement, lent by its connection's cache: destroying it
// resets it and gives it back. It must not outlive its connection, and is
// used by one thread at a time, like the connection.
//
// Parameters are numbered (?1, ?2, ...) and bound by typed calls; text is
// copied at binding. Columns of the current row are read by index with a
// check of their kind: an INTEGER is not read as text, nor NULL as a number.
class Statement {
  public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    ~Statement();

    Status bind(int index, std::int64_t value);
    Status bind(int index, std::string_view text);
    Status bind(int index, std::nullopt_t);
    Status bind(int index, Blob blob);
    // Unsigned numbers (bool among them) would wrap or bind a flag by
    // accident; convert them where that is meant.
    template <std::unsigned_integral T> Status bind(int index, T value) = delete;
    template <class T> Status bind(int index, std::optional<T> const& value) {
        if (!value) return bind(index, std::nullopt);
        return bind(index, *value);
    }

    // Binds ?1..?N in order; N must be the statement's parameter count, so
    // a forgotten value is an error rather than a NULL.
    template <class... Values> Status bind_all(Values const&... values) {
        if (auto counted = check_parameter_count(sizeof...(Values)); !counted) return counted;
        Status status;
        int index = 0;
        (void)((status = bind(++index, values), status.has_value()) && ...);
        return status;
    }

    // Advances to the next row: true when a row is ready, false at the end.
    Result<bool> step();

    // Runs the statement to its end and gives the number of rows it changed;
    // leaves it reset for another run.
    Result<std::int64_t> execute();

    Status reset();

    Result<std::int64_t> column_int64(int index) const;
    Result<std::optional<std::int64_t>> column_optional_int64(int index) const;
    // Text is checked to be well-formed UTF-8.
    Result<std::string> column_text(int index) const;
    Result<std::optional<std::string>> column_optional_text(int index) const;
    // The same without a copy; valid until the next step or reset.
    Result<std::string_view> column_text_view(int index) const;
    Result<bool> column_is_null(int index) const;

  private:
    friend class Connection;
    Statement(detail::ConnectionState* owner, sqlite3_stmt* handle, std::vector<sqlite3_stmt*>* idle)
        : owner_(owner), handle_(handle), idle_(idle) {}

    Status check_parameter_count(std::size_t given) const;
    Status check_column(int index) const;
    Status check_kind(int index, int expected_kind, bool null_allowed) const;
    Result<std::string_view> read_text(int index) const;
    void give_back() noexcept;

    detail::ConnectionState* owner_ = nullptr;
    sqlite3_stmt* handle_ = nullptr;
    std::vector<sqlite3_stmt*>* idle_ = nullptr;
    bool has_row_ = false;
};

} // namespace storvane::sqlite
