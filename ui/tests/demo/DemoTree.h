#pragma once

#include "ui/Node.h"

namespace storvane::demo {

// The page the end-to-end tests drive in a real browser and in the desktop
// window. Across the top: a counter button (left) and a link away from the
// page (right), both 8rem high; below: a controlled name field, a sign-up
// form whose e-mail field is required, a service string that looks like
// markup, a line icon, a card whose inner button stops the click's
// propagation, and a short list that follows its end like a chat (twenty
// lines "Line 1".."Line 20") with a button "Add line", and a long list
// drawn near its view only (rows "Item 0".."Item 9999", a button "Add item
// at top", and "Opened Item N" once a row is clicked); in the bottom right
// corner, a button that opens a dialog holding the keyboard. Each count of the counter is also printed as
// "count N" on standard output, for the tests that watch the process from outside.
ui::Node DemoTree();

} // namespace storvane::demo
