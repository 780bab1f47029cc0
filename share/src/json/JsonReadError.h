#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace storvane::json {

// The one error of every JSON reader: a message and, when it was found while
// reading JSON text, the line and column where reading stood (both from 1;
// the column counts bytes).
struct JsonReadError {
    std::string message;
    std::size_t line = 0;
    std::size_t column = 0;
    bool has_position = false;

    static JsonReadError at(std::string message, std::size_t line, std::size_t column) {
        return {std::move(message), line, column, true};
    }

    // The message followed by " at line L column C" when it has a position.
    std::string to_string() const;

    friend bool operator==(JsonReadError const&, JsonReadError const&) = default;
};

template <class T> using Result = std::expected<T, JsonReadError>;
using Status = std::expected<void, JsonReadError>;

inline std::unexpected<JsonReadError> fail(JsonReadError error) {
    return std::unexpected(std::move(error));
}
inline std::unexpected<JsonReadError> fail(std::string message) {
    return std::unexpected(JsonReadError{std::move(message)});
}

} // namespace storvane::json
