#pragma once

#include <expected>
#include <string>

#include "database/StoreError.h"
#include "sqlite/Error.h"

namespace storvane::database {

// Why a synchronisation pass stopped. `message` is what the user is shown:
// a fixed text of the pass ("unable to connect to the server") or, where
// none applies, the underlying failure's own text (a database error, a
// refusal of the projector). `cause` keeps the underlying failure behind a
// fixed text, for logs; it is empty when the message is the failure itself.
// Neither ever holds a request header.
struct SyncError {
    std::string message;
    std::string cause;
    // The service refused the session's token (401 or 403): no later pass
    // with it can succeed.
    bool session_refused = false;

    SyncError() = default;
    SyncError(std::string message, std::string cause)
        : message(std::move(message)), cause(std::move(cause)) {}
    SyncError(sqlite::Error const& error) : message(error.message) {}
    SyncError(StoreError const& error) : message(error.message) {}

    // A pass that its caller abandoned; nobody is left to be shown it.
    static SyncError cancelled() { return {"the synchronization was cancelled", ""}; }

    friend bool operator==(SyncError const&, SyncError const&) = default;
};

template <class T> using SyncResult = std::expected<T, SyncError>;
using SyncStatus = std::expected<void, SyncError>;

} // namespace storvane::database
