/*
 * Turns product categories into check box cards and select options, and edits the list of selected
 * ids behind the cards. A change of a check box goes to toggle_category_selection, which writes a
 * new list to the shared signal, and the cards read that signal when they are next built. The
 * options use no signal and depend on their arguments alone.
 */
#include "conversations/CategoryPickers.h"

#include <algorithm>
#include <string>

#include "ui/Event.h"

namespace storvane::conversations {

std::vector<ui::Node>
render_category_catalog_cards(std::span<domain::ProductCategory const> categories, bool interactive,
                              ui::Signal<std::vector<std::int64_t>> selected_category_ids) {
    auto const& selected = selected_category_ids.get();
    std::vector<ui::Node> cards;
    for (auto const& category : categories) {
        if (!category.active) continue;
        // The selection is a plain list searched from the front for each card, so its order
        // carries no meaning here.
        bool const ticked = std::ranges::find(selected, category.id) != selected.end();
        auto box = ui::el("input").cls("mt-1").attr("type", "checkbox");
        if (interactive)
            box.checked(ticked).on_change([selected_category_ids, id = category.id](ui::Event const& event) {
                // Runs after the loop has ended, so the lambda holds its own signal handle and id
                // instead of a reference to category.
                toggle_category_selection(selected_category_ids, id, event.checked);
            });
        auto card =
            ticked ? ui::el("label").cls(
                         "flex cursor-pointer gap-3 rounded-xl border border-emerald-700 bg-emerald-50 p-4")
                   : ui::el("label").cls("flex cursor-pointer gap-3 rounded-xl border border-stone-200 p-4");
        cards.emplace_back(std::move(card).key(category.id)(
            std::move(box), ui::el("div")(ui::el("p").cls("text-sm font-medium")(category.definition.name),
                                          ui::el("p").cls("mt-1 text-xs leading-5 text-stone-500")(
                                              category.definition.description))));
    }
    return cards;
}

void toggle_category_selection(ui::Signal<std::vector<std::int64_t>> const& selected_category_ids,
                               std::int64_t category_id, bool ticked) {
    // Works on a copy and replaces the whole list with set. From [3, 5], ticking 5 again leaves
    // [3, 5], and unticking 3 gives [5]; unticking an absent id changes nothing.
    auto ids = selected_category_ids.peek();
    if (ticked) {
        if (std::ranges::find(ids, category_id) == ids.end()) ids.push_back(category_id);
    } else {
        std::erase(ids, category_id);
    }
    selected_category_ids.set(std::move(ids));
}

std::vector<ui::Node> render_category_select_options(std::span<domain::ProductCategory const> categories,
                                                     std::optional<std::int64_t> edited_category_id) {
    std::vector<ui::Node> options;
    for (auto const& category : categories) {
        // An empty edited_category_id equals no id, so every inactive category is then skipped.
        // With 7 being edited, inactive 7 stays and inactive 8 is dropped; without this exception
        // the select would have no option for the product's current category.
        if (!category.active && edited_category_id != category.id) continue;
        auto const value = std::to_string(category.id);
        options.emplace_back(ui::el("option")
                                 .key(category.id)
                                 .attr("value", value)(category.active
                                                           ? category.definition.name
                                                           : category.definition.name + " (inactive)"));
    }
    return options;
}

} // namespace storvane::conversations
