#include "supplier_workspace/ProductsPage.h"

#include <algorithm>

#include "supplier_workspace/ProductForm.h"
#include "supplier_workspace/SupplierDomain.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "ui/WindowedList.h"
#include "workspace/AmountText.h"
#include "workspace/EditDrawer.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::supplier_workspace {

namespace {

std::string category_name(std::vector<domain::ProductCategory> const& categories, std::int64_t category_id) {
    auto found = std::ranges::find(categories, category_id, &domain::ProductCategory::id);
    return found == categories.end() ? "Unknown category" : found->definition.name;
}

struct ProductRowProps {
    SupplierProductProjection product;
    std::string category;
    ui::Signal<std::optional<SupplierProductProjection>> selected;
    ui::Signal<bool> adding;
    bool edited = false;
    friend bool operator==(ProductRowProps const&, ProductRowProps const&) = default;
};

ui::Node ProductRow(ProductRowProps const& props) {
    auto const& definition = props.product.definition;
    return workspace::table_row(props.edited)(
        ui::el("td").cls("px-4 py-4 font-medium")(definition.name),
        ui::el("td").cls("px-4 py-4 text-stone-500")(props.category),
        ui::el("td").cls("px-4 py-4 text-stone-500")(definition.sku),
        ui::el("td").cls("px-4 py-4")(workspace::dollar_text(definition.unit_price_minor)),
        ui::el("td").cls("px-4 py-4")(std::to_string(definition.stock_quantity)),
        ui::el("td").cls("px-4 py-4")(definition.active ? ui::el("span").cls("text-emerald-700")("Active")
                                                        : ui::el("span").cls("text-stone-400")("Inactive")),
        ui::el("td").cls("px-4 py-4 text-right")(
            ui::el("button")
                .cls("inline-flex items-center gap-1 text-xs text-emerald-800")
                .on_click([selected = props.selected, adding = props.adding, product = props.product] {
                    selected.set(product);
                    adding.set(false);
                })(ui::icon("pencil", 14), "Edit")));
}

ui::Node product_table(std::vector<SupplierProductProjection> const& products,
                       std::vector<domain::ProductCategory> const& categories,
                       ui::Signal<std::optional<SupplierProductProjection>> const& selected,
                       ui::Signal<bool> const& adding, std::optional<std::int64_t> edited_id) {
    std::vector<ProductRowProps> rows;
    rows.reserve(products.size());
    // The row the drawer edits stays drawn wherever the table is scrolled.
    std::optional<std::size_t> edited_row;
    for (auto const& product : products) {
        bool const edited = edited_id == product.product_id;
        if (edited) edited_row = rows.size();
        rows.push_back(
            {product, category_name(categories, product.definition.category_id), selected, adding, edited});
    }
    // The cells are a little narrower than elsewhere so that all seven
    // columns fit the pane beside the sidebar at 1024 pixels; the table
    // scrolls sideways only should an unusually long SKU not fit.
    auto head = [](char const* label) { return ui::el("th").cls("px-4 py-3 font-medium")(label); };
    return ui::el("div").cls("mt-6 overflow-x-auto rounded-2xl border border-stone-200 bg-white")(
        ui::el("table").cls("w-full text-left text-sm")(
            ui::el("thead").cls("bg-stone-50 text-xs text-stone-500")(
                ui::el("tr")(head("Product"), head("Category"), head("SKU"), head("Supplier price"),
                             head("Inventory"), head("Status"), ui::el("th").cls("px-4 py-3"))),
            // A row is 53 pixels tall; a long name wraps, so the page
            // measures the rows it draws.
            ui::windowed_list<ProductRow>(
                {.tag = "tbody", .row_height = 53, .measured = true}, std::move(rows),
                [](ProductRowProps const& row) { return row.product.product_id; }, edited_row)));
}

} // namespace

ui::Node ProductsPage() {
    auto const& domain_context = ui::use_context<SupplierDomainContext>();
    auto const client = workspace::use_message_client();
    auto const selected = ui::use_signal(std::optional<SupplierProductProjection>());
    auto const adding = ui::use_signal(false);
    auto const close_form = ui::use_callback<void()>([selected, adding] {
        adding.set(false);
        selected.set(std::nullopt);
    });
    // Whatever the pass brings reaches the lists through the loader; its
    // failure is the inbox loop's to report.
    ui::use_task([client]() -> boost::asio::awaitable<void> {
        auto pass = messaging::trigger_sync(client);
        co_await std::move(pass);
    });

    auto const& products = domain_context.products.get();
    auto const& categories = domain_context.categories.get();
    auto const& shown = selected.get();
    ui::Node area;
    if (domain_context.loading.get())
        area = ui::el("p").cls("py-20 text-center text-sm text-stone-400")("Loading products…");
    else if (products.empty())
        area = ui::el("div").cls(
            "mt-6 rounded-2xl border border-dashed border-stone-300 bg-white px-6 py-16 text-center")(
            ui::el("p").cls("text-sm font-medium text-stone-600")("No products yet"),
            ui::el("p").cls("mt-2 text-xs text-stone-400")(
                "Add your first supplier product to start managing price and inventory."));
    else
        area = product_table(products, categories, selected, adding,
                             shown ? std::optional(shown->product_id) : std::nullopt);

    // The side panel takes room only while a form is open; until then the
    // table has the page's whole width and the prompt stands below it. On
    // a window too narrow for the table and the form side by side the form
    // lies over the table's right part, as a drawer. Either way the open
    // form is a dialog of its own: it holds the keyboard, Escape cancels it,
    // and the rest of the page takes no clicks (a transparent backdrop
    // where the form stands beside the table), so that typed changes are
    // only ever dropped by Cancel or Escape, never by a click on another
    // row.
    bool const is_adding = adding.get();
    bool const editing = is_adding || shown;
    ui::Node prompt;
    ui::Node panel;
    if (!editing)
        prompt = ui::el("p").cls("mt-6 text-center text-sm leading-6 text-stone-400")(
            "Select a product to edit, or add a new supplier product.");
    else
        panel = workspace::edit_drawer(
            ui::el("div").cls("absolute inset-0 z-10 bg-stone-900/10 2xl:bg-transparent"),
            ui::el("aside").cls(
                "absolute inset-y-0 right-0 w-[25rem] overflow-y-auto border-l border-stone-200 "
                "bg-white px-6 pt-8 shadow-xl 2xl:shadow-none"),
            is_adding ? "Add product" : "Edit product",
            ui::component<ProductForm>({shown, close_form})
                .key(std::to_string(shown ? shown->product_id : 0) + (is_adding ? "-true" : "-false")),
            close_form);

    return ui::el("section").cls(
        editing
            ? "relative grid h-full min-h-0 grid-cols-1 overflow-hidden 2xl:grid-cols-[minmax(0,1fr)_25rem]"
            : "relative grid h-full min-h-0 grid-cols-1 overflow-hidden")(
        ui::el("div").cls("min-h-0 overflow-y-auto px-8 py-8")(
            ui::el("div").cls("flex items-center justify-between gap-4")(
                ui::el("p").cls("text-sm text-stone-500")(
                    "Manage products available for purchasing and order matching."),
                ui::el("button")
                    .cls("flex items-center gap-2 rounded-xl bg-[#173f30] px-4 py-2.5 text-sm font-medium "
                         "text-white")
                    .on_click([selected, adding] {
                        selected.set(std::nullopt);
                        adding.set(true);
                    })(ui::icon("circle-plus", 17), "Add product")),
            std::move(area), std::move(prompt)),
        std::move(panel));
}

} // namespace storvane::supplier_workspace
