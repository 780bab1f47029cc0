#pragma once

#include <string>

#include "domain/PlainEnums.h"
#include "json/Describe.h"
#include "time/Timestamp.h"

// The bodies of the sign-in and registration requests and the service's
// answer to both.
namespace storvane::domain {

// Only written, as the body of the sign-in request.
struct LoginRequest {
    std::string email;
    std::string password;
};
STORVANE_JSON_RECORD(LoginRequest, email, password)

// Only written, as the body of the registration request.
struct RegisterRequest {
    std::string email;
    std::string password;
    UserRole role = UserRole::merchant;
    std::string name;
};
STORVANE_JSON_RECORD(RegisterRequest, email, password, role, name)

// A successful sign-in or registration: the session.
struct AuthResponse {
    std::string token;
    time::Timestamp expires_at;
    UserRole role = UserRole::merchant;

    friend bool operator==(AuthResponse const&, AuthResponse const&) = default;
};
STORVANE_JSON_RECORD(AuthResponse, token, expires_at, role)

} // namespace storvane::domain
