#pragma once

#include <cstddef>
#include <span>

#include "auth/VaultError.h"

namespace storvane::auth {

inline constexpr std::size_t session_key_size = 32;

// The user's store of secrets on this desktop (its keyring), as far as the
// per-user session key needs it. The store protects what it keeps with the
// user's login; it may ask the user to unlock it, which is its own business.
// Calls block until the store has answered: call them off the UI thread.
// Implementations are safe to use from any thread.
class SecretStore {
  public:
    virtual ~SecretStore() = default;

    // Copies the session key into `key` and gives true when the store holds
    // one of that size; false when it holds none (a locked keyring that was
    // not unlocked shows none). Fails when no store answers or it refuses.
    virtual VaultResult<bool> find_session_key(std::span<unsigned char, session_key_size> key) = 0;

    // Keeps `key` as the session key, in place of any earlier one. Fails
    // when no store answers or it refuses (a locked keyring, say).
    virtual VaultResult<void> keep_session_key(std::span<unsigned char const, session_key_size> key) = 0;
};

} // namespace storvane::auth
