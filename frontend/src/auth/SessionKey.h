#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>

#include "auth/SecretStore.h"
#include "auth/VaultError.h"

namespace storvane::auth {

// The per-user key that protects the stored session token: 32 random bytes
// kept in the user's keyring where one answers (SessionKeySource), else in
// a file of its own that only its owner may read (0600, in a folder of mode
// 0700). Whoever can read the file can read the token, exactly as with the
// operating system's per-user data protection elsewhere; the database file
// alone, copied or backed up, gives nothing away.
class SessionKey {
  public:
    static constexpr std::size_t size = session_key_size;

    // The key in `file`; fails when there is none or it is unusable. Never
    // creates one.
    static VaultResult<SessionKey> read(std::filesystem::path const& file);
    // The key in `file`, or a new one written there when there is none or
    // the file is damaged (what it protected is lost either way).
    static VaultResult<SessionKey> read_or_create(std::filesystem::path const& file);
    // The key in `file`, or none when there is none or it is damaged; fails
    // only for a file that is there but unusable (not a file of this user,
    // a link, unreadable), which is left alone.
    static VaultResult<std::optional<SessionKey>> find_in_file(std::filesystem::path const& file);
    // The key `store` holds, or none when it holds none; fails when no store
    // answers or it refuses.
    static VaultResult<std::optional<SessionKey>> find_in_store(SecretStore& store);
    // A new random key, kept nowhere yet.
    static VaultResult<SessionKey> generate();

    SessionKey(SessionKey const&) = delete;
    SessionKey& operator=(SessionKey const&) = delete;
    SessionKey(SessionKey&& other) noexcept;
    SessionKey& operator=(SessionKey&&) = delete;
    ~SessionKey();

    unsigned char const* data() const { return bytes_.data(); }
    std::span<unsigned char const, size> bytes() const { return bytes_; }

  private:
    SessionKey() = default;
    std::array<unsigned char, size> bytes_{};
};

// Where the program keeps its per-user key: $XDG_DATA_HOME/storvane, else
// ~/.local/share/storvane, as the desktop's base-directory convention has
// it; empty when the user has no home folder.
std::filesystem::path default_session_key_file();

} // namespace storvane::auth
