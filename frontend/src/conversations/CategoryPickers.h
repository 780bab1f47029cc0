#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "domain/Product.h"
#include "ui/Node.h"
#include "ui/Signal.h"

// The product categories of the local cache as choices: the catalog cards
// of the chat's category dialog and the options of the supplier's product
// category select. Both keep the order of the list they are given and key
// each entry by the category id.
namespace storvane::conversations {

// One card per active category. The card's frame shows whether its id is
// in `selected_category_ids`; only when `interactive` does its check box
// show the selection and change it (toggle_category_selection).
std::vector<ui::Node>
render_category_catalog_cards(std::span<domain::ProductCategory const> categories, bool interactive,
                              ui::Signal<std::vector<std::int64_t>> selected_category_ids);

// A ticked box appends `category_id` unless it is there already; an
// unticked one removes it; the other ids keep their order.
void toggle_category_selection(ui::Signal<std::vector<std::int64_t>> const& selected_category_ids,
                               std::int64_t category_id, bool ticked);

// One option per active category, and for the category of the product
// being edited (`edited_category_id`) even when it is inactive, then named
// with " (inactive)" after it. The value is the id in decimal.
std::vector<ui::Node> render_category_select_options(std::span<domain::ProductCategory const> categories,
                                                     std::optional<std::int64_t> edited_category_id);

} // namespace storvane::conversations
