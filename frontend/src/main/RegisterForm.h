#pragma once

#include "ui/Node.h"

namespace storvane::main {

// Creates an account: name, role (merchant, service provider or supplier;
// merchant until another is picked), e-mail and password, sent as typed
// with Register.
ui::Node RegisterForm();

} // namespace storvane::main
