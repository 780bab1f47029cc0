#pragma once

#include "ui/Node.h"

namespace storvane::admin_workspace {

// The website's contact inquiries as AdminContactsContext holds them: the
// list on the left, the selected inquiry's contact details on the right.
// Read-only; "Refresh" asks the contact coroutine for a reload.
ui::Node ContactInquiriesPage();

} // namespace storvane::admin_workspace
