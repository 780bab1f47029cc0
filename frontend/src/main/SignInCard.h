#pragma once

#include "ui/Node.h"
#include "ui/Signal.h"

namespace storvane::main {

struct SignInCardProps {
    // The root component's mode: false signs in, true creates an account.
    ui::Signal<bool> register_mode;

    friend bool operator==(SignInCardProps const&, SignInCardProps const&) = default;
};

// What the window shows without a session: the brand panel (on wide
// windows) and the card with the mode switch and LoginForm or RegisterForm.
ui::Node SignInCard(SignInCardProps const& props);

} // namespace storvane::main
