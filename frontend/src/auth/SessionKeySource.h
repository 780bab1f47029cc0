#pragma once

#include <filesystem>
#include <memory>

#include "auth/SecretStore.h"
#include "auth/SessionKey.h"

namespace storvane::auth {

// Where the per-user session key is kept: in the user's keyring (`store`)
// where one answers, else in the key file, as on a headless machine or in a
// desktop session without a keyring. A key found in the file while the
// keyring answers moves into the keyring, and the file is removed. A keyring
// that refuses (locked, say) leaves the file to serve: a token sealed under
// the keyring's key then does not open, which counts as no stored session,
// and the next sign-in seals under a key in the file, which moves into the
// keyring once it answers again.
//
// Blocking: the keyring and the file are asked on the calling thread.
class SessionKeySource {
  public:
    // Without a store, the file alone.
    explicit SessionKeySource(std::filesystem::path file, std::shared_ptr<SecretStore> store = {})
        : file_(std::move(file)), store_(std::move(store)) {}

    // The key that sealed what is stored; never makes one.
    VaultResult<SessionKey> find() const;
    // The key to seal with, made and kept on first use.
    VaultResult<SessionKey> find_or_make() const;

    std::filesystem::path const& file() const { return file_; }

    friend bool operator==(SessionKeySource const&, SessionKeySource const&) = default;

  private:
    VaultResult<SessionKey> from_file(bool make) const;

    std::filesystem::path file_;
    std::shared_ptr<SecretStore> store_;
};

} // namespace storvane::auth
