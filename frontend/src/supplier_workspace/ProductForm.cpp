/*
 * Draws the form in which a supplier product is added or edited, and turns its entries into one
 * command. The entries live in signals seeded from the product; the inputs write to them and
 * submit reads them back through product_command. A command that passes goes to the SupplierAction
 * coroutine from the context, with the sending end of a one-shot channel. A spawned task waits at
 * the other end and closes the form when the answer is true.
 */
#include "supplier_workspace/ProductForm.h"

#include <algorithm>
#include <expected>
#include <string_view>

#include "conversations/CategoryPickers.h"
#include "supplier_workspace/ProductInput.h"
#include "ui/Hooks.h"
#include "workspace/AmountText.h"
#include "workspace/RetryMessageId.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::supplier_workspace {

namespace {

// Price and inventory are held as the text typed, so a half-typed "12." stays as it is; they
// become numbers at submit. The message id sits beside the entries because it must outlive a
// failed submit for a retry to use it again.
struct ProductFormState {
    ui::Signal<workspace::RetryMessageId> message_id;
    ui::Signal<std::int64_t> category_id;
    ui::Signal<std::string> name;
    ui::Signal<std::string> sku;
    ui::Signal<std::string> description;
    ui::Signal<std::string> price;
    ui::Signal<std::string> inventory;
    ui::Signal<bool> active;
};

ProductFormState use_product_form_state(std::optional<SupplierProductProjection> const& product,
                                        std::vector<domain::ProductCategory> const& categories) {
    auto const* definition = product ? &product->definition : nullptr;
    // Braces evaluate their items from left to right, so the use_signal calls run in the order of
    // the struct's fields; a field added there needs its signal at the same place here.
    return {
        ui::use_signal([] { return workspace::RetryMessageId(); }),
        ui::use_signal([&]() -> std::int64_t {
            // An edited product keeps its own category, active or not. A new one starts in the
            // first active category, or at 0 when there is none, which product_command refuses.
            if (definition) return definition->category_id;
            auto first_active = std::ranges::find_if(categories, &domain::ProductCategory::active);
            return first_active == categories.end() ? 0 : first_active->id;
        }),
        ui::use_signal([&] { return definition ? definition->name : std::string(); }),
        ui::use_signal([&] { return definition ? definition->sku : std::string(); }),
        ui::use_signal(
            [&] { return definition ? definition->description.value_or(std::string()) : std::string(); }),
        ui::use_signal([&] {
            // The text must be one that parse_price_cents reads back, as an untouched price goes
            // through it again on Save.
            return definition ? workspace::hundredths_text(definition->unit_price_minor) : std::string();
        }),
        ui::use_signal(
            [&] { return definition ? std::to_string(definition->stock_quantity) : std::string(); }),
        ui::use_signal([&] { return definition ? definition->active : true; }),
    };
}

// Checks the input in the order price, inventory, category and builds the
// command, or gives the first complaint.
std::expected<domain::ClientMessageContent, std::string_view>
product_command(ProductFormState const& form, std::optional<SupplierProductProjection> const& product) {
    // The first failed check returns, so one submit gives at most one complaint. A price typed as
    // "12.5" goes on as 1250.
    auto const price = parse_price_cents(form.price.peek());
    if (!price) return std::unexpected("Enter a valid supplier price with no more than two decimal places.");
    auto const inventory = parse_whole_number(form.inventory.peek());
    if (!inventory) return std::unexpected("Enter a valid inventory quantity.");
    // 0 stands for no category: it is the value of the disabled placeholder option and the start
    // value without an active category.
    if (form.category_id.peek() == 0) return std::unexpected("Select a product category first.");
    // The values are matched to the fields by position; name and SKU are both text, so swapping
    // them would still compile.
    domain::SupplierProductDefinition definition{form.category_id.peek(), form.name.peek(), form.sku.peek(),
                                                 form.description.peek(), *price,           *inventory,
                                                 form.active.peek()};
    if (product)
        return domain::client_message_content::UpdateSupplierProduct{product->product_id,
                                                                     std::move(definition)};
    return domain::client_message_content::CreateSupplierProduct{std::move(definition)};
}

// Used by the select and the textarea. Field spells out the same classes itself, so a change of
// style has to be made in both places.
constexpr std::string_view input_class = "w-full rounded-xl border border-stone-300 bg-white px-4 py-3 "
                                         "text-sm outline-none focus:border-emerald-700";

} // namespace

// The signal feeds the input and the input writes back to it. The required flag matters for name
// and SKU: product_command does not check them, and the browser holds back the submit while one is
// empty.
ui::Node Field(FieldProps const& props) {
    return ui::el("div")(
        ui::el("label").cls("mb-2 block text-sm font-medium")(props.label),
        ui::el("input")
            .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 text-sm outline-none "
                 "focus:border-emerald-700")
            .value(props.value.get())
            .attr("placeholder", props.placeholder)
            .flag("required")
            .on_input([value = props.value](ui::Event const& event) { value.set(event.value); }));
}

ui::Node ProductForm(ProductFormProps const& props) {
    auto const& domain_context = ui::use_context<SupplierDomainContext>();
    auto const& actions = ui::use_context<ui::Coroutine<SupplierAction>>();
    auto const toasts = workspace::use_toasts();
    auto const tasks = ui::use_tasks();
    auto const& categories = domain_context.categories.get();
    auto const form = use_product_form_state(props.product, categories);
    bool const saving = domain_context.saving.get();

    // The handler runs after this render has returned, so it holds copies of what it needs rather
    // than references to props.
    auto submit = [form, product = props.product, on_close = props.on_close, actions, toasts, tasks] {
        auto command = product_command(form, product);
        if (!command) {
            toasts->push(std::string(command.error()));
            return;
        }
        auto [reply, answer] = ui::oneshot<bool>();
        // The same entries again are a retry; edited ones are another command.
        auto const message_id = workspace::retry_id_for(form.message_id, *command);
        // A coroutine that has ended drops the action; the answer is then a
        // closed channel and the form stays open.
        actions.send(
            supplier_action::SendToProductWorkspace{{message_id, std::move(*command)}, std::move(reply)});
        // Waiting in a task lets the submit handler return at once. The answer has two layers: an
        // empty one means the channel closed, false means the command was not accepted; both leave
        // the form open.
        tasks.spawn([answer = std::move(answer), on_close]() mutable -> boost::asio::awaitable<void> {
            auto accepted = co_await answer.wait();
            if (accepted && *accepted) on_close();
        });
    };

    // Without prevent_default the browser would submit the form itself and load a new page.
    return ui::el("form").on_submit(std::move(submit), ui::prevent_default)(
        ui::el("h2").cls("text-base font-semibold")(props.product ? "Edit product" : "Add product"),
        ui::el("p").cls("mt-2 text-xs leading-5 text-stone-400")(
            "Saving updates the catalog. Existing orders keep the product details captured when they were "
            "placed."),
        ui::el("div").cls("mt-6 space-y-5")(
            ui::component<Field>({"Product name", "For example: Portable blender", form.name}),
            ui::el("div")(
                ui::el("label").cls("mb-2 block text-sm font-medium")("Product category"),
                ui::el("select")
                    .cls(input_class)
                    .value(std::to_string(form.category_id.get()))
                    .on_change([category_id = form.category_id](ui::Event const& event) {
                        // Option values are text, so the id is parsed back; text that is no number
                        // falls to 0, the placeholder.
                        category_id.set(parse_whole_number(event.value).value_or(0));
                    })(ui::el("option")
                           .key("placeholder")
                           .attr("value", "0")
                           .flag("disabled")("Select a category"),
                       conversations::render_category_select_options(
                           categories, props.product ? std::optional(props.product->definition.category_id)
                                                     : std::nullopt))),
            ui::component<Field>({"SKU", "For example: BLEND-01-GREEN", form.sku}),
            ui::el("div")(
                ui::el("label").cls("mb-2 block text-sm font-medium")("Product description (optional)"),
                ui::el("textarea")
                    .cls(input_class)
                    .attr("maxlength", "2000")
                    .value(form.description.get())
                    .on_input([description = form.description](ui::Event const& event) {
                        description.set(event.value);
                    })),
            ui::el("div").cls("grid grid-cols-2 gap-4")(
                ui::component<Field>({"Supplier price (USD)", "0.00", form.price}),
                ui::component<Field>({"Available inventory", "0", form.inventory})),
            ui::el("label").cls("flex items-center gap-3 text-sm")(
                ui::el("input")
                    .attr("type", "checkbox")
                    .checked(form.active.get())
                    .on_change([active = form.active](ui::Event const& event) { active.set(event.checked); }),
                "Allow new orders to select this product")),
        // The buttons stay at the foot of the panel while the fields scroll
        // under them: Save is in view on a short window.
        ui::el("div").cls(
            "sticky bottom-0 mt-7 flex justify-end gap-3 border-t border-stone-100 bg-white pt-5 pb-6")(
            ui::el("button")
                .cls("rounded-lg px-4 py-2 text-sm text-stone-500 hover:bg-stone-100")
                .attr("type", "button")
                .on_click([on_close = props.on_close] { on_close(); })("Cancel"),
            ui::el("button")
                .cls("rounded-lg bg-[#173f30] px-5 py-2 text-sm text-white disabled:opacity-50")
                .attr("type", "submit")
                .flag("disabled", saving)(saving ? "Saving…" : "Save product")));
}

} // namespace storvane::supplier_workspace
