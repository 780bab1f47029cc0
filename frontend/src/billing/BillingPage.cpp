/*
 * Draws the billing page from the shared billing context and three signals of its own: search
 * text, category and period. Each render takes one reading of the clock, computes the cards from
 * the full list of bills, then filters the bills into rows for a windowed list. The controls write
 * to the signals, and their shown values are read back from them.
 */
#include <array>

#include "billing/Billing.h"
#include "ui/Hooks.h"
#include "ui/WindowedList.h"
#include "workspace/AmountText.h"
#include "workspace/TimeText.h"

namespace storvane::billing {

namespace {

// The strings are the option values and come back in the change event. The period select's handler
// spells out "90" and "all" again, so a new or renamed value has to be changed there as well.
constexpr std::array<std::pair<std::string_view, BillingPeriod>, 3> period_options = {
    {{"all", BillingPeriod::all_time},
     {"30", BillingPeriod::last_30_days},
     {"90", BillingPeriod::last_90_days}}};

// The reverse lookup, used to show the current period as selected: last_90_days gives "90".
std::string_view period_value(BillingPeriod period) {
    for (auto const& [value, option] : period_options)
        if (option == period) return value;
    // Matches the default of the filter, and is reached just when a period has no row in the
    // table.
    return "30";
}

// The amount element is built once and moved into whichever of the two layouts is returned. A card
// without detail gets an empty node in that place.
ui::Node render_billing_summary_card(BillingSummaryCard const& card) {
    auto amount = ui::el("p").cls("mt-4 text-2xl font-semibold tracking-tight")(
        workspace::dollar_text(card.amount_minor));
    if (card.emphasised)
        return ui::el("article").cls(
            "relative min-h-36 overflow-hidden rounded-2xl bg-[#173f30] p-5 text-white shadow-sm")(
            ui::el("div").cls("absolute -right-8 -top-8 h-28 w-28 rounded-full border border-white/10"),
            ui::el("p").cls("text-xs text-emerald-100/70")(card.label), std::move(amount),
            card.detail
                ? ui::Node(ui::el("p").cls(
                      "mt-3 border-t border-white/10 pt-3 text-[11px] text-emerald-100/60")(*card.detail))
                : ui::nothing());
    return ui::el("article").cls("min-h-36 rounded-2xl border border-stone-200 bg-white p-5 shadow-sm")(
        ui::el("p").cls("text-xs text-stone-500")(card.label), std::move(amount),
        card.detail ? ui::Node(ui::el("p").cls(
                          "mt-3 border-t border-stone-100 pt-3 text-[11px] text-stone-400")(*card.detail))
                    : ui::nothing());
}

ui::Node render_bill_row(domain::BillProjection const& bill) {
    // A bill without history shows zero for both figures. Zero is not below zero, so it takes the
    // green of income.
    auto const latest = bill.history.empty() ? std::int64_t{0} : bill.history.back().amount_minor;
    auto const frozen = bill.history.empty() ? std::int64_t{0} : bill.history.back().frozen_amount_minor;
    // Just the styled element is chosen here; its text and the frozen line are added when the row
    // is put together below.
    auto amount = latest < 0 ? ui::el("div").cls("text-right font-semibold text-stone-800")
                             : ui::el("div").cls("text-right font-semibold text-emerald-700");
    // The column template is repeated in the table's heading and must be changed in both places,
    // or headings and cells drift apart. The bill number as key identifies the row independently
    // of its position, which shifts as filters change. The frozen line appears for a nonzero
    // amount only.
    return ui::el("div")
        .cls("grid grid-cols-[5rem_minmax(0,8rem)_minmax(6rem,1fr)_minmax(0,7rem)_5.5rem_7rem] items-center "
             "gap-4 border-b border-stone-100 px-5 py-4 text-sm last:border-0 hover:bg-stone-50/60")
        .key(bill.bill_id)(
            ui::el("span").cls("font-mono text-xs text-stone-500")("#" + std::to_string(bill.bill_id)),
            ui::el("span")(std::string(bill_category_label(bill_category_kind(bill.category)))),
            ui::el("span").cls("[overflow-wrap:anywhere]")(bill_source_text(bill.category)),
            ui::el("span")(std::string(bill_latest_event_label(bill))),
            ui::el("span")(workspace::format_utc(database::bill_activity_time(bill), "%Y-%m-%d")),
            std::move(amount)(workspace::dollar_text(latest),
                              frozen != 0 ? ui::Node(ui::el("span").cls("block text-[10px] text-stone-400")(
                                                "Frozen " + workspace::dollar_text(frozen)))
                                          : ui::nothing(),
                              ui::el("span").cls("block text-[10px] text-stone-400")(
                                  std::to_string(bill.history.size()) + " changes")));
}

ui::Node empty_body(char const* title, char const* line) {
    return ui::el("div").cls("px-5 py-16 text-center")(
        ui::el("p").cls("text-sm font-medium text-stone-600")(title),
        ui::el("p").cls("mt-2 text-xs text-stone-400")(line));
}

} // namespace

ui::Node BillingPage(BillingPageProps const& props) {
    // These three start afresh with the page, at no search, every category and the last 30 days;
    // balances and bills live in the context instead.
    auto search_text = ui::use_signal(std::string());
    auto category_filter = ui::use_signal(BillCategoryFilter());
    auto period_filter = ui::use_signal(BillingPeriod::last_30_days);
    auto const& context = ui::use_context<BillingContext>();

    // The windows move with the clock: they are counted from this render.
    auto const now = workspace::utc_now();
    auto const& balances = context.balances.get();
    auto const& bills = context.bills.get();
    // Until the first good load there are no balances, so the cards are drawn from
    // zero_money_balances in the meantime. They get the unfiltered bills and the same `now` as the
    // row filter, so a card and the 30-day list cut off at the same moment.
    auto const cards = billing_summary_cards(
        props.role, balances ? *balances : domain::zero_money_balances("USD"), bills, now);
    std::vector<ui::Node> card_nodes;
    for (auto const& card : cards)
        card_nodes.push_back(render_billing_summary_card(card));

    // A snapshot for this render: the rows and the values shown in the controls come from the same
    // copy.
    BillFilters const filters{search_text.get(), category_filter.get(), period_filter.get()};
    ui::Node body;
    // Synchronising hides the list only while it is empty. With three bills already loaded, those
    // three are shown even though more may arrive; with none, the loading text avoids claiming
    // that there are no records.
    if (context.loading.get() || (props.synchronizing && bills.empty())) {
        body = ui::el("p").cls("px-5 py-16 text-center text-sm text-stone-400")("Loading billing records…");
    } else {
        // The matching bills are copied, since the list takes ownership of its rows while the
        // context keeps the full set.
        std::vector<domain::BillProjection> rows;
        // Order is kept, so the rows stay in the context's order, latest activity first. If none
        // match, the text below depends on the full list: no bills at all reads differently from
        // bills that the filters hide.
        for (auto const& bill : bills)
            if (bill_matches_filters(bill, filters, now)) rows.push_back(bill);
        // A row is 53 pixels tall on one line; narrow columns wrap, so the
        // page measures the rows it draws.
        if (!rows.empty())
            body = ui::windowed_list<ui::row_of<render_bill_row>>(
                {.row_height = 53, .measured = true}, std::move(rows),
                [](domain::BillProjection const& bill) { return bill.bill_id; });
        else if (bills.empty())
            body = empty_body("No billing records yet",
                              "Charges and income will appear here as business activity occurs.");
        else
            body = empty_body("No billing records match", "Adjust the filters and try again.");
    }

    auto const category_value =
        filters.category ? std::string(bill_category_wire_name(*filters.category)) : std::string();
    return ui::el("section").cls(
        "h-full overflow-y-auto px-8 py-8 lg:px-10")(ui::el("div").cls("mx-auto max-w-[1500px]")(
        ui::el("div").cls("grid gap-4 sm:grid-cols-2 xl:grid-cols-3 2xl:grid-cols-6")(std::move(card_nodes)),
        // The columns fit the pane beside the sidebar down to a window 1024
        // pixels wide: type, source and event wrap where they are narrow,
        // a long source breaking anywhere rather than being cut.
        ui::el("div").cls("mt-8 overflow-hidden rounded-2xl border border-stone-200 bg-white")(
            ui::el("div").cls("flex flex-wrap items-center gap-3 border-b border-stone-100 px-5 py-4")(
                ui::el("input")
                    .cls("h-10 min-w-56 flex-1 rounded-xl border border-stone-200 bg-stone-50 px-3 text-sm "
                         "outline-none transition focus:border-emerald-700 focus:bg-white")
                    .attr("placeholder", "Search bill number, source, or event")
                    .value(filters.search_text)
                    .on_input([search_text](ui::Event const& event) { search_text.set(event.value); }),
                // The selects have no label beside them: the names are for
                // screen readers.
                ui::el("select")
                    .cls("h-10 rounded-xl border border-stone-200 bg-white px-3 text-sm text-stone-600 "
                         "outline-none transition focus:border-emerald-700")
                    .attr("aria-label", "Bill type")
                    .value(category_value)
                    .on_change([category_filter](ui::Event const& event) {
                        // The signal is captured by value because the handler runs after this
                        // render has returned, when a reference to the local would dangle. A value
                        // that is no wire name sets the filter to none, which shows every type.
                        category_filter.set(bill_category_from_wire_name(event.value));
                    })(ui::el("option").attr("value", "")("All types"),
                       bill_category_label(bill_categories_offered(props.role))),
                ui::el("select")
                    .cls("h-10 rounded-xl border border-stone-200 bg-white px-3 text-sm text-stone-600 "
                         "outline-none transition focus:border-emerald-700")
                    .attr("aria-label", "Billing period")
                    .value(std::string(period_value(filters.period)))
                    .on_change([period_filter](ui::Event const& event) {
                        // The inverse of period_value: "90" and "all" are matched by name, and
                        // whatever else arrives, "30" included, means the last 30 days.
                        period_filter.set(event.value == "90"    ? BillingPeriod::last_90_days
                                          : event.value == "all" ? BillingPeriod::all_time
                                                                 : BillingPeriod::last_30_days);
                    })(render_billing_select_options(period_options))),
            ui::el("div").cls("overflow-x-auto")(
                ui::el("div").cls(
                    "grid grid-cols-[5rem_minmax(0,8rem)_minmax(6rem,1fr)_minmax(0,7rem)_5.5rem_7rem] gap-4 "
                    "border-b border-stone-100 bg-stone-50/60 px-5 py-3 text-xs font-medium text-stone-400")(
                    ui::el("span")("Bill"), ui::el("span")("Type"), ui::el("span")("Source"),
                    ui::el("span")("Event"), ui::el("span")("Occurred"),
                    ui::el("span").cls("text-right")("Amount / Frozen")),
                std::move(body)))));
}

} // namespace storvane::billing
