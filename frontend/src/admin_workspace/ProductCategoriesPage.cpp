#include "admin_workspace/ProductCategoriesPage.h"

#include "admin_workspace/AdminContexts.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "ui/WindowedList.h"
#include "workspace/EditDrawer.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::admin_workspace {

namespace {

using Editing = ui::Signal<std::optional<domain::ProductCategory>>;

struct CategoryRowProps {
    domain::ProductCategory category;
    Editing editing;
    ui::Signal<bool> creating;
    bool edited = false;
    friend bool operator==(CategoryRowProps const&, CategoryRowProps const&) = default;
};

ui::Node CategoryRow(CategoryRowProps const& props) {
    auto const& category = props.category;
    return workspace::table_row(props.edited)(
        ui::el("td").cls("px-5 py-4 font-medium")(category.definition.name),
        ui::el("td").cls("max-w-sm px-5 py-4 text-xs leading-5 text-stone-500")(
            category.definition.description),
        ui::el("td").cls("px-5 py-4")(category.active ? ui::el("span").cls("text-emerald-700")("Active")
                                                      : ui::el("span").cls("text-stone-400")("Inactive")),
        ui::el("td").cls("px-5 py-4 text-stone-400")(std::to_string(category.revision)),
        ui::el("td").cls("px-5 py-4 text-right")(
            ui::el("button")
                .cls("inline-flex items-center gap-1 text-xs text-emerald-800")
                .on_click([editing = props.editing, creating = props.creating, category] {
                    editing.set(category);
                    creating.set(false);
                })(ui::icon("pencil", 14), "Edit")));
}

std::vector<CategoryRowProps> category_rows(std::vector<domain::ProductCategory> const& categories,
                                            Editing editing, ui::Signal<bool> creating,
                                            std::optional<std::int64_t> edited_id) {
    std::vector<CategoryRowProps> rows;
    rows.reserve(categories.size());
    for (auto const& category : categories)
        rows.push_back({category, editing, creating, edited_id == category.id});
    return rows;
}

ui::Node category_table(std::vector<domain::ProductCategory> const& categories, Editing editing,
                        ui::Signal<bool> creating, std::optional<std::int64_t> edited_id) {
    auto head = [](char const* label) { return ui::el("th").cls("px-5 py-3 font-medium")(label); };
    // The row the drawer edits stays drawn wherever the table is scrolled.
    std::optional<std::size_t> edited_row;
    for (std::size_t i = 0; i < categories.size(); ++i)
        if (categories[i].id == edited_id) edited_row = i;
    // The table scrolls sideways only should an unusually long name not fit.
    return ui::el("div").cls("overflow-x-auto rounded-2xl border border-stone-200 bg-white")(
        ui::el("table").cls("w-full text-left text-sm")(
            ui::el("thead").cls("bg-stone-50 text-xs text-stone-500")(
                ui::el("tr")(head("Category"), head("Description"), head("Status"), head("Revision"),
                             ui::el("th").cls("px-5 py-3"))),
            // A row is 53 pixels tall; descriptions wrap, so the page
            // measures the rows it draws.
            ui::windowed_list<CategoryRow>(
                {.tag = "tbody", .row_height = 53, .measured = true},
                category_rows(categories, editing, creating, edited_id),
                [](CategoryRowProps const& row) { return row.category.id; }, edited_row)));
}

} // namespace

ui::Node ProductCategoriesPage() {
    auto const& context = ui::use_context<AdminCategoriesContext>();
    auto const client = workspace::use_message_client();
    auto const editing = ui::use_signal(std::optional<domain::ProductCategory>());
    auto const creating = ui::use_signal(false);
    // The pass only speeds up the cache; the inbox loop reports failures.
    ui::use_task([client]() -> boost::asio::awaitable<void> {
        auto pass = messaging::trigger_sync(client);
        co_await std::move(pass);
    });
    auto const close_category_form = ui::use_callback<void()>([editing, creating] {
        creating.set(false);
        editing.set(std::nullopt);
    });

    auto const& categories = context.categories.get();
    auto const& edited = editing.get();
    ui::Node main_column;
    if (context.loading.get())
        main_column =
            ui::el("p").cls("py-16 text-center text-sm text-stone-400")("Loading product categories…");
    else if (categories.empty())
        main_column = ui::el("div").cls("flex min-h-80 flex-col items-center justify-center border "
                                        "border-dashed border-stone-300 bg-white text-center")(
            ui::icon("boxes", 30, "text-stone-300"),
            ui::el("p").cls("mt-3 text-sm font-medium text-stone-500")("No product categories yet"),
            ui::el("p").cls("mt-1 text-xs text-stone-400")(
                "Suppliers can create and classify products after a category is added."));
    else
        main_column =
            category_table(categories, editing, creating, edited ? std::optional(edited->id) : std::nullopt);

    // The side panel takes room only while a form is open; until then the
    // table has the page's whole width and the prompt stands below it. On
    // a window too narrow for both side by side the form lies over the
    // table's right part, as a drawer. Either way the open form is a dialog
    // of its own: it holds the keyboard, Escape cancels it, and the rest of
    // the page takes no clicks (a transparent backdrop where the form stands
    // beside the table), so that typed changes are only ever dropped by
    // Cancel or Escape, never by a click on another row or on "Add
    // category".
    bool const is_creating = creating.get();
    bool const open = is_creating || edited;
    ui::Node prompt;
    ui::Node panel;
    if (!open)
        prompt = ui::el("p").cls("mt-6 text-center text-sm leading-6 text-stone-400")(
            "Select a category to edit, or add a new one.");
    else
        panel = workspace::edit_drawer(
            ui::el("div").cls("absolute inset-0 z-10 bg-stone-900/10 xl:bg-transparent"),
            ui::el("aside").cls("absolute top-16 right-0 bottom-0 w-[24rem] overflow-y-auto border-l "
                                "border-stone-200 bg-white px-6 py-8 shadow-xl xl:shadow-none"),
            is_creating ? "Add category" : "Edit category",
            ui::component<CategoryForm>({edited, close_category_form})
                .key(std::to_string(edited ? edited->id : 0) + (is_creating ? "-true" : "-false")),
            close_category_form);

    return ui::el("section").cls("relative flex h-full min-h-0 flex-col")(
        ui::el("header").cls(
            "flex h-16 shrink-0 items-center justify-between border-b border-stone-200 bg-white px-8")(
            ui::el("div")(ui::el("p").cls("text-sm font-medium")("Product categories"),
                          ui::el("p").cls("mt-0.5 text-xs text-stone-400")(
                              "Manage the flat category list available to supplier products")),
            ui::el("button")
                .cls("flex items-center gap-2 rounded-lg bg-[#173f30] px-4 py-2 text-xs font-medium "
                     "text-white")
                .on_click([editing, creating] {
                    editing.set(std::nullopt);
                    creating.set(true);
                })(ui::icon("circle-plus", 16), "Add category")),
        ui::el("div").cls(open ? "relative grid min-h-0 flex-1 grid-cols-1 xl:grid-cols-[minmax(0,1fr)_24rem]"
                               : "relative grid min-h-0 flex-1 grid-cols-1")(ui::el("div").cls(
            "min-h-0 overflow-y-auto px-8 py-8")(std::move(main_column), std::move(prompt))),
        std::move(panel));
}

} // namespace storvane::admin_workspace
