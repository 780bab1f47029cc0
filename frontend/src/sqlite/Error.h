#pragma once

#include <expected>
#include <string>

struct sqlite3;

namespace storvane::sqlite {

// A failure of the engine, or of this layer's checks on what the engine gave
// back. The code is SQLite's extended result code (SQLITE_MISMATCH for a
// column of the wrong kind or text that is not UTF-8, SQLITE_RANGE for a
// column that does not exist, SQLITE_INTERRUPT for cancelled work).
struct Error {
    int code = 0;
    std::string message;

    // The primary result code (SQLITE_BUSY for SQLITE_BUSY_SNAPSHOT, ...).
    int primary_code() const { return code & 0xff; }

    friend bool operator==(Error const&, Error const&) = default;
};

template <class T> using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(int code, std::string message) {
    return std::unexpected(Error{code, std::move(message)});
}

// The engine's own message for a result code returned by a call on `db`.
std::unexpected<Error> fail_with_engine_error(sqlite3* db, int code);

} // namespace storvane::sqlite
