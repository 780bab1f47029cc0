#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "auth/SessionKeySource.h"
#include "auth/VaultError.h"

namespace storvane::auth {

// Protects the session token at rest: what the local database stores in
// local_session.token is the token sealed with AES-256-GCM under the
// per-user key (SessionKey, kept as SessionKeySource says), never the
// token itself. A sealed text is
// "v1:" and the base64 of a fresh 12-byte nonce, the ciphertext and the
// 16-byte tag; the tag also covers a fixed label, so the text opens only as
// a session token.
//
// Blocking keyring and file work: call it off the UI thread (the
// database's workers).
class TokenVault {
  public:
    // The key in `key_file` alone.
    explicit TokenVault(std::filesystem::path key_file) : keys_(std::move(key_file)) {}
    // The key in the user's keyring where it answers, else in `key_file`.
    TokenVault(std::filesystem::path key_file, std::shared_ptr<SecretStore> keyring)
        : keys_(std::move(key_file), std::move(keyring)) {}

    // Makes the key on first use.
    VaultResult<std::string> seal(std::string_view token) const;
    // Fails when the key is missing or another, or the text was changed or
    // is not a sealed token; never makes a key.
    VaultResult<std::string> open(std::string_view sealed) const;

    std::filesystem::path const& key_file() const { return keys_.file(); }

    friend bool operator==(TokenVault const&, TokenVault const&) = default;

  private:
    SessionKeySource keys_;
};

} // namespace storvane::auth
