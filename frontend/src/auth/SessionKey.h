#pragma once

#include "auth/VaultError.h"

#include <array>
#include <filesystem>

namespace storvane::auth {

// The per-user key that protects the stored session token: 32 random bytes
// in a file of its own that only its owner may read (0600, in a folder of
// mode 0700). Whoever can read the file can read the token, exactly as with
// the operating system's per-user data protection elsewhere; the database
// file alone, copied or backed up, gives nothing away.
class SessionKey {
  public:
    static constexpr std::size_t size = 32;

    // The key in `file`; fails when there is none or it is unusable. Never
    // creates one.
    static VaultResult<SessionKey> read(std::filesystem::path const& file);
    // The key in `file`, or a new one written there when there is none or
    // the file is damaged (what it protected is lost either way).
    static VaultResult<SessionKey> read_or_create(std::filesystem::path const& file);

    SessionKey(SessionKey const&) = delete;
    SessionKey& operator=(SessionKey const&) = delete;
    SessionKey(SessionKey&& other) noexcept;
    SessionKey& operator=(SessionKey&&) = delete;
    ~SessionKey();

    unsigned char const* data() const { return bytes_.data(); }

  private:
    SessionKey() = default;
    std::array<unsigned char, size> bytes_{};
};

// Where the program keeps its per-user key: $XDG_DATA_HOME/storvane, else
// ~/.local/share/storvane, as the desktop's base-directory convention has
// it; empty when the user has no home folder.
std::filesystem::path default_session_key_file();

} // namespace storvane::auth
