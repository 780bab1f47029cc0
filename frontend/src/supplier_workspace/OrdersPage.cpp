#include "supplier_workspace/OrdersPage.h"

#include <algorithm>
#include <span>
#include <string>

#include "supplier_workspace/SubOrderStatusLabels.h"
#include "ui/Hooks.h"
#include "ui/WindowedList.h"
#include "workspace/UnitCountText.h"

namespace storvane::supplier_workspace {

namespace {

// The cards stand two to a row on extra-wide windows.
constexpr std::size_t cards_per_row = 2;

ui::Node sub_order_card(SubOrderProjection const& sub_order, std::size_t position, std::size_t count,
                        ui::Callback<void(std::int64_t)> const& on_open_order) {
    auto const& definition = sub_order.definition;
    auto const sub_order_id = sub_order.sub_order_id;
    return ui::el("article")
        .cls("border border-stone-200 bg-white p-6")
        .attr("aria-posinset", std::to_string(position + 1))
        .attr("aria-setsize", std::to_string(count))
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

// One row of the grid: the cards that stand side by side on a wide window,
// one above the other on a narrower one. The row carries the gap below it
// so that a spacer standing for rows is as tall as the rows were.
struct CardRowProps {
    std::vector<SubOrderProjection> sub_orders;
    std::size_t first = 0; // the first card's place in the whole list
    std::size_t count = 0; // the cards in the whole list
    ui::Callback<void(std::int64_t)> on_open_order;
    friend bool operator==(CardRowProps const&, CardRowProps const&) = default;
};

ui::Node CardRow(CardRowProps const& props) {
    return ui::el("div")
        .cls("grid gap-4 pb-4 last:pb-0 xl:grid-cols-2")
        .attr("role",
              "none")(render_sub_order_row(props.sub_orders, props.first, props.count, props.on_open_order));
}

} // namespace

std::vector<ui::Node> render_sub_order_row(std::span<SubOrderProjection const> sub_orders, std::size_t first,
                                           std::size_t count,
                                           ui::Callback<void(std::int64_t)> const& on_open_order) {
    std::vector<ui::Node> cards;
    cards.reserve(sub_orders.size());
    for (std::size_t k = 0; k < sub_orders.size(); ++k)
        cards.push_back(sub_order_card(sub_orders[k], first + k, count, on_open_order));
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
    else {
        std::vector<CardRowProps> rows;
        rows.reserve((sub_orders.size() + cards_per_row - 1) / cards_per_row);
        for (std::size_t first = 0; first < sub_orders.size(); first += cards_per_row) {
            auto const end = std::min(sub_orders.size(), first + cards_per_row);
            rows.push_back({{sub_orders.begin() + static_cast<std::ptrdiff_t>(first),
                             sub_orders.begin() + static_cast<std::ptrdiff_t>(end)},
                            first,
                            sub_orders.size(),
                            props.on_open_order});
        }
        // A row of the grid is keyed by its place: when a sub-order comes
        // first, the cards move along the rows and every row keeps the
        // height the page measured for it. A row is 236 pixels tall with one
        // line of shipping address on a wide window, twice that on a narrow
        // one, so the page measures the rows it draws. The list is a feed of
        // its articles, each of which says where it stands among them all.
        content = ui::windowed_list<CardRow>(
            {.role = "feed", .row_height = 236, .measured = true, .overscan = 4}, std::move(rows),
            [](CardRowProps const& row) { return static_cast<std::int64_t>(row.first / cards_per_row); });
    }
    return ui::el("section").cls("h-full overflow-y-auto px-8 py-8")(
        ui::el("p").cls("mb-6 text-sm text-stone-500")(
            "Review assigned sub-orders and move them through preparation and shipping."),
        std::move(content));
}

} // namespace storvane::supplier_workspace
