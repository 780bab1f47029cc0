#include "supplier_workspace/OrdersPage.h"

#include <span>
#include <string>

#include "supplier_workspace/SubOrderStatusLabels.h"
#include "ui/Hooks.h"
#include "workspace/UnitCountText.h"

namespace storvane::supplier_workspace {

namespace {

ui::Node sub_order_card(SubOrderProjection const& sub_order,
                        ui::Callback<void(std::int64_t)> const& on_open_order) {
    auto const& definition = sub_order.definition;
    auto const sub_order_id = sub_order.sub_order_id;
    return ui::el("article")
        .cls("border border-stone-200 bg-white p-6")
        .key(sub_order_id)(
            ui::el("div").cls("flex items-start justify-between gap-4")(
                ui::el("div").cls("min-w-0")(
                    ui::el("p").cls("text-xs text-stone-400")("Sub-order #" + std::to_string(sub_order_id) +
                                                              " · Order #" +
                                                              std::to_string(definition.order_id)),
                    ui::el("h3").cls("mt-2 text-base font-semibold")(definition.store_name)),
                ui::el("span").cls(sub_order_status_pill_class(sub_order.status))(
                    sub_order_status_label(sub_order.status))),
            ui::el("p").cls("mt-4 text-sm text-stone-600")(
                std::to_string(definition.lines.size()) + " products · " +
                workspace::unit_count_text(definition.lines, " units")),
            ui::el("p").cls("mt-2 text-xs text-stone-400 [overflow-wrap:anywhere]")(
                "Ship to: " + definition.recipient_name + " · " + definition.recipient_address),
            ui::el("button")
                .cls("mt-5 w-full rounded-lg border border-emerald-700 px-4 py-2.5 text-sm font-medium "
                     "text-emerald-800 hover:bg-emerald-50")
                .on_click([on_open_order, sub_order_id] { on_open_order(sub_order_id); })(
                    "Open order conversation"));
}

} // namespace

std::vector<ui::Node> render_sub_order_row(std::span<SubOrderProjection const> sub_orders,
                                           ui::Callback<void(std::int64_t)> const& on_open_order) {
    std::vector<ui::Node> cards;
    cards.reserve(sub_orders.size());
    for (auto const& sub_order : sub_orders)
        cards.push_back(sub_order_card(sub_order, on_open_order));
    return cards;
}

ui::Node OrdersPage(OrdersPageProps const& props) {
    auto const& domain_context = ui::use_context<SupplierDomainContext>();
    auto const& sub_orders = domain_context.sub_orders.get();
    ui::Node content;
    if (domain_context.loading.get() || (props.synchronizing && sub_orders.empty()))
        content = ui::el("p").cls("py-20 text-center text-sm text-stone-400")("Loading orders…");
    else if (sub_orders.empty())
        content = ui::el("div").cls(
            "flex min-h-80 items-center justify-center border border-dashed "
            "border-stone-300 bg-white text-sm text-stone-400")("No sub-orders are assigned to you");
    else
        content = ui::el("div").cls("grid gap-4 xl:grid-cols-2")(
            render_sub_order_row(sub_orders, props.on_open_order));
    return ui::el("section").cls("h-full overflow-y-auto px-8 py-8")(
        ui::el("p").cls("mb-6 text-sm text-stone-500")(
            "Review assigned sub-orders and move them through preparation and shipping."),
        std::move(content));
}

} // namespace storvane::supplier_workspace
