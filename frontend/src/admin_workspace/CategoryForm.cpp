/*
 * Shows the form that adds a category, or edits one when the props carry it. The fields start from
 * that category and live in signals while the administrator types. Submitting sends their values,
 * with a one-shot reply channel, to the category action coroutine; a task of the form waits for
 * the answer and closes the form if it was accepted. The saving flag comes from the shared context
 * and disables the save button.
 */
#include "admin_workspace/AdminContexts.h"
#include "admin_workspace/ProductCategoriesPage.h"
#include "ui/Hooks.h"

namespace storvane::admin_workspace {

ui::Node CategoryForm(CategoryFormProps const& props) {
    auto const& categories = ui::use_context<AdminCategoriesContext>();
    auto const& actions = ui::use_context<ui::Coroutine<AdminCategoryAction>>();
    auto const tasks = ui::use_tasks();
    // Points into the props of this render, so the handlers below must not capture it; submit
    // takes a copy of the props instead.
    auto const* editing = props.category ? &*props.category : nullptr;
    auto const name = ui::use_signal([&] { return editing ? editing->definition.name : std::string(); });
    auto const description =
        ui::use_signal([&] { return editing ? editing->definition.description : std::string(); });
    // A new category starts active. Its form has no checkbox, so it is also sent as active.
    auto const active = ui::use_signal([&] { return editing ? editing->active : true; });
    bool const saving = categories.saving.get();

    auto submit = [props, name, description, active, actions, tasks] {
        // A channel carries a single answer, so each submit makes its own.
        auto [reply, answer] = ui::oneshot<bool>();
        // Stays empty for a new category; an id names the one to change.
        std::optional<std::int64_t> category_id;
        if (props.category) category_id = props.category->id;
        // The fields are peeked when the form is submitted, so the action carries their values at
        // that moment.
        actions.send(AdminCategoryAction{
            category_id, {name.peek(), description.peek()}, active.peek(), std::move(reply)});
        // A coroutine lambda reads its captures from the lambda object, so it is handed over whole
        // rather than called here.
        tasks.spawn([answer = std::move(answer),
                     on_close = props.on_close]() mutable -> boost::asio::awaitable<void> {
            auto accepted = co_await answer.wait();
            // A missing answer and a refusal both leave the form open with the typed text.
            if (accepted && *accepted) on_close();
        });
    };

    return ui::el("form").on_submit(std::move(submit), ui::prevent_default)(
        ui::el("h2").cls("text-base font-semibold")(editing ? "Edit category" : "Add category"),
        ui::el("p").cls("mt-2 text-xs leading-5 text-stone-400")(
            "Deactivating a category does not affect existing products, but suppliers cannot assign it to "
            "new products."),
        ui::el("label").cls("mt-6 mb-2 block text-sm font-medium")("Category name"),
        ui::el("input")
            .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 outline-none "
                 "focus:border-emerald-700")
            .attr("maxlength", "80")
            .flag("required")
            .value(name.get())
            .on_input([name](ui::Event const& event) { name.set(event.value); }),
        ui::el("label").cls("mt-5 mb-2 block text-sm font-medium")("Category description"),
        ui::el("textarea")
            .cls("min-h-28 w-full resize-y rounded-xl border border-stone-300 bg-white px-4 py-3 "
                 "outline-none focus:border-emerald-700")
            .attr("minlength", "1")
            .attr("maxlength", "500")
            .flag("required")
            .attr("placeholder", "Describe the typical products covered by this category")
            .value(description.get())
            .on_input([description](ui::Event const& event) { description.set(event.value); }),
        editing ? ui::Node(ui::el("label").cls("mt-5 flex items-center gap-3 text-sm")(
                      ui::el("input")
                          .attr("type", "checkbox")
                          .checked(active.get())
                          .on_change([active](ui::Event const& event) { active.set(event.checked); }),
                      "Allow suppliers to select this category"))
                : ui::nothing(),
        ui::el("div").cls("mt-7 flex justify-end gap-3 border-t border-stone-100 pt-5")(
            ui::el("button")
                .cls("rounded-lg px-4 py-2 text-sm text-stone-500")
                .attr("type", "button")
                .on_click([on_close = props.on_close] { on_close(); })("Cancel"),
            ui::el("button")
                .cls("rounded-lg bg-[#173f30] px-5 py-2 text-sm text-white disabled:opacity-50")
                .attr("type", "submit")
                .flag("disabled", saving)(saving ? "Saving…" : "Save category")));
}

} // namespace storvane::admin_workspace
