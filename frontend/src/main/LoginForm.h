#pragma once

#include "ui/Node.h"

namespace storvane::main {

// Signs in with an existing account: sends Login with what was typed, as
// typed. The web view's own validation keeps it from submitting while a
// field is empty or the e-mail text is no address.
ui::Node LoginForm();

} // namespace storvane::main
