#pragma once

#include <string>
#include <variant>

#include "domain/SignIn.h"

namespace storvane::auth {

// Restores the stored session and checks it with the service.
struct Restore {};
// Signs in with an existing account.
struct Login {
    domain::LoginRequest request;
};
// Creates an account and signs in with it.
struct Register {
    domain::RegisterRequest request;
};
// Ends the session, here and at the service.
struct SignOut {};
// The service refused the session's token to the workspace's requests (a
// token that expired while the program ran offline, say): the session ends
// here as one refused at start does. Nothing happens when `token` is no
// longer the current session's.
struct SessionRefused {
    std::string token;
};

// What the interface asks of the session task. Senders put an action on the
// task's queue (the context ui::Coroutine<AuthAction>) and learn the outcome
// only through AuthState and toasts:
//   ui::use_context<ui::Coroutine<auth::AuthAction>>().send(auth::SignOut{});
using AuthAction = std::variant<Restore, Login, Register, SignOut, SessionRefused>;

} // namespace storvane::auth
