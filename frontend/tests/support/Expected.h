#pragma once

#include <expected>
#include <stdexcept>
#include <string>
#include <utility>

namespace storvane::testing {

// The value of a result that a test needs in order to go on; an error fails
// the test with its message (GoogleTest reports the exception).
template <class T, class E> T ok(std::expected<T, E> result) {
    if (!result) throw std::runtime_error("unexpected error: " + std::string(result.error().message));
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

} // namespace storvane::testing
