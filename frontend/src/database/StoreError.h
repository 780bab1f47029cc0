#pragma once

#include <expected>
#include <string>

#include "json/JsonReadError.h"
#include "sqlite/Error.h"

namespace storvane::database {

// The error of the projection store: a statement that failed, a column whose
// JSON does not read, or a refusal of the projector with its fixed text
// ("bill is not projected"). Its text is what callers show.
struct StoreError {
    std::string message;

    StoreError() = default;
    explicit StoreError(std::string text) : message(std::move(text)) {}
    StoreError(sqlite::Error const& error) : message(error.message) {}
    StoreError(json::JsonReadError const& error) : message(error.to_string()) {}

    friend bool operator==(StoreError const&, StoreError const&) = default;
};

template <class T> using StoreResult = std::expected<T, StoreError>;
using StoreStatus = std::expected<void, StoreError>;

inline std::unexpected<StoreError> refuse(std::string text) {
    return std::unexpected(StoreError(std::move(text)));
}

} // namespace storvane::database
