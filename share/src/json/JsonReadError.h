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

// Propagates the error of an expression of type std::expected; evaluates to
// its value otherwise.
#define SV_TRY(expr)                                                                                         \
    ({                                                                                                       \
        auto&& sv_try_result_ = (expr);                                                                      \
        if (!sv_try_result_) [[unlikely]]                                                                    \
            return std::unexpected(std::move(sv_try_result_).error());                                       \
        std::move(sv_try_result_).value();                                                                   \
    })

#define SV_CHECK(expr)                                                                                       \
    do {                                                                                                     \
        auto&& sv_check_result_ = (expr);                                                                    \
        if (!sv_check_result_) [[unlikely]]                                                                  \
            return std::unexpected(std::move(sv_check_result_).error());                                     \
    } while (false)
