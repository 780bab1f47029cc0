#pragma once

#include "ui/Node.h"

namespace storvane::stores {

// The merchant's form for a new store. It hands a create_store command to
// the store coroutine (the ui::Coroutine<StoreAction> context) and reads
// StoresContext for the busy flag. The form keeps its entries and command
// id until the service has accepted the command, so a retry repeats it.
ui::Node AddStorePage();

} // namespace storvane::stores
