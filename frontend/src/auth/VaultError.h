#pragma once

#include <expected>
#include <string>

namespace storvane::auth {

// Why the session token could not be protected or unprotected. The text
// never holds the token or the key.
struct VaultError {
    std::string message;

    friend bool operator==(VaultError const&, VaultError const&) = default;
};

template <class T> using VaultResult = std::expected<T, VaultError>;

} // namespace storvane::auth
