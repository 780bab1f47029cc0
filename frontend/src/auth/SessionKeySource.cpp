#include "auth/SessionKeySource.h"

#include <system_error>

namespace storvane::auth {

VaultResult<SessionKey> SessionKeySource::from_file(bool make) const {
    return make ? SessionKey::read_or_create(file_) : SessionKey::read(file_);
}

VaultResult<SessionKey> SessionKeySource::find() const {
    if (!store_) return from_file(false);
    auto stored = SessionKey::find_in_store(*store_);
    // No keyring answers, or it refuses: the file serves.
    if (!stored) return from_file(false);
    // A key file is only ever written while the keyring does not take the
    // key, so a key there is the newer one: it sealed what is stored.
    if (auto in_file = SessionKey::find_in_file(file_); in_file && *in_file) {
        if (store_->keep_session_key((*in_file)->bytes())) {
            std::error_code ignored;
            std::filesystem::remove(file_, ignored);
        }
        return std::move(**in_file);
    }
    if (*stored) return std::move(**stored);
    return std::unexpected(VaultError{"there is no session key in the keyring"});
}

VaultResult<SessionKey> SessionKeySource::find_or_make() const {
    if (!store_) return from_file(true);
    if (auto found = find(); found) return found;
    auto key = SessionKey::generate();
    if (!key) return key;
    if (store_->keep_session_key(key->bytes())) return key;
    // The keyring does not take it (locked, refused, or none answers): the
    // file holds the key until the keyring does.
    return from_file(true);
}

} // namespace storvane::auth
