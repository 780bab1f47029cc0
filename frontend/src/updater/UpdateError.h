#pragma once

#include <expected>
#include <string>
#include <utility>
#include <vector>

namespace storvane::updater {

// Why an update check failed: the failing step's fixed text, and the
// underlying errors it wraps, outermost first.
struct UpdateError {
    std::string message;
    std::vector<std::string> causes;

    // The message, then ": " and each cause.
    std::string chain() const {
        std::string text = message;
        for (auto const& cause : causes)
            text += ": " + cause;
        return text;
    }

    friend bool operator==(UpdateError const&, UpdateError const&) = default;
};

inline std::unexpected<UpdateError> update_failure(std::string message) {
    return std::unexpected(UpdateError{std::move(message), {}});
}

inline std::unexpected<UpdateError> update_failure(std::string message, std::string cause) {
    return std::unexpected(UpdateError{std::move(message), {std::move(cause)}});
}

} // namespace storvane::updater
