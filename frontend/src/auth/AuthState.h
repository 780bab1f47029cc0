#pragma once

#include <optional>
#include <string>

#include "domain/PlainEnums.h"

namespace storvane::auth {

// A signed-in session: the bearer token the service issued, used unchanged
// by every later request, and the account's role.
struct AuthSession {
    std::string token;
    domain::UserRole role = domain::UserRole::merchant;

    friend bool operator==(AuthSession const&, AuthSession const&) = default;
};

// The value of the session signal that the whole interface reads. Only the
// session task writes it.
struct AuthState {
    std::optional<AuthSession> session;
    // True while the session task carries out an action.
    bool busy = false;
    // True until the first restore has finished, whatever its outcome.
    bool restoring = true;
    // True while a sign-out waits for the workspace to stop and clears the
    // account's local data: the workspace is gone, the card not yet shown.
    bool signing_out = false;

    friend bool operator==(AuthState const&, AuthState const&) = default;
};

// No session, not busy, restoring, not signing out.
inline AuthState initial_auth_state() {
    return AuthState{};
}

} // namespace storvane::auth
