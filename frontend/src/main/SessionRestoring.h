#pragma once

#include "ui/Node.h"

namespace storvane::main {

// What the window shows while the stored session is being checked.
ui::Node SessionRestoring();

} // namespace storvane::main
