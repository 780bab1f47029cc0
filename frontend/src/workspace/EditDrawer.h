#pragma once

#include <string>

#include "ui/Callback.h"
#include "ui/Node.h"

// The edit form of a table's row, in a side panel that stands beside the
// table on a wide window and lies over its right part, as a drawer, on a
// narrower one: a place of its own for as long as it is open.
namespace storvane::workspace {

// `form` in `panel` over `backdrop`, a modal dialog named `label`
// (workspace::modal_dialog): the hosts move the focus into it and keep Tab
// inside it, and Escape runs `close`, as the form's Cancel does. The
// backdrop takes the clicks meant for the page under it and does not close
// the form, so that typed changes are dropped only by Cancel or Escape,
// never by a click on another row. The callers' classes place the two.
//   edit_drawer(ui::el("div").cls("absolute inset-0 ..."), ui::el("aside").cls("absolute ..."),
//               "Edit product", ui::component<ProductForm>(...), close_form)
ui::Node edit_drawer(ui::Element backdrop, ui::Element panel, std::string label, ui::Node form,
                     ui::Callback<void()> const& close);

// A row of the table (class "border-t border-stone-100"); the one whose
// item the open drawer edits is marked (aria-current and a tint).
ui::Element table_row(bool edited);

} // namespace storvane::workspace
