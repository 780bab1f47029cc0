#pragma once

#include <optional>
#include <string>

#include "auth/TokenVault.h"
#include "database/StoreError.h"
#include "domain/PlainEnums.h"
#include "domain/SignIn.h"
#include "sqlite/Connection.h"

// The stored session (table local_session, slot 1) and the local data that
// belongs to the signed-in account. Blocking: run on the database's workers.
namespace storvane::auth {

struct StoredSession {
    // None when the stored token does not unprotect (the key is gone or
    // another, or the text was damaged): it is as good as no session.
    std::optional<std::string> token;
    domain::UserRole role = domain::UserRole::merchant;
};

// The stored session, or none when the table has no row. A role text other
// than the four wire names fails with "Matching variant not found".
database::StoreResult<std::optional<StoredSession>> read_local_session(sqlite::Connection& connection,
                                                                       TokenVault const& vault);

// Removes the stored session only.
database::StoreStatus delete_local_session(sqlite::Connection& connection);

// A change of account to `session`, in one transaction: clears the stored
// messages and every projection of the previous account, stores the
// session with its token protected, and sets the synchronisation cursor
// back to 0. On failure nothing changes. The previous account's rows stay
// in the write-ahead log until the caller empties it (Database::empty_log),
// which cannot be done inside the transaction.
database::StoreStatus store_new_session(sqlite::Connection& connection, TokenVault const& vault,
                                        domain::AuthResponse const& session);

// Sign-out, in one transaction: removes the stored session, clears the same
// local data as a change of account and sets the cursor back to 0; the log
// is the caller's to empty, as above.
database::StoreStatus clear_local_session(sqlite::Connection& connection);

} // namespace storvane::auth
