#pragma once

#include "ui/Node.h"

namespace storvane::toast {

// The stack of toasts at the window's top right corner, oldest on top; the
// manager comes from the context.
ui::Node ToastViewport();

} // namespace storvane::toast
