/*
 * Maps bill categories, events and periods to the words and option values that the billing page
 * shows. Categories and events are looked up by their variant index in parallel tables, so the
 * order of the tables, of BillCategoryKind and of the domain variants must agree. The select
 * options are built from the same lookups, which lets a chosen value be turned back into a kind.
 */
#include "billing/BillLabels.h"

#include <array>

namespace storvane::billing {

namespace {

// Indexed by BillCategoryKind, as is the labels table: index 2 gives "fixed_service_fee" here and
// "Fixed service fee" there. A new kind needs an entry at the same position in both.
constexpr std::array<std::string_view, 9> wire_names = {"commission", "task",   "fixed_service_fee",
                                                        "withdrawal", "sale",   "shipping",
                                                        "deposit",    "refund", "adjustment"};

constexpr std::array<std::string_view, 9> labels = {"Revenue share", "Task fee",     "Fixed service fee",
                                                    "Withdrawal",    "Sales income", "Shipping fee",
                                                    "Deposit",       "Refund",       "Other adjustment"};

// Indexed by the position of the alternative in domain::BillEvent, not by an enum of its own.
constexpr std::array<std::string_view, 11> event_labels = {"Merchant approved the task",
                                                           "Order paid",
                                                           "Funds frozen",
                                                           "Funds released",
                                                           "Bill settled",
                                                           "Withdrawal requested",
                                                           "Withdrawal completed",
                                                           "Withdrawal rejected",
                                                           "Bill refunded",
                                                           "Bill cancelled",
                                                           "Bill adjusted"};

// These catch a variant that grows or shrinks without its table. They compare sizes alone, so two
// swapped entries would still compile; the order has to be kept by hand.
static_assert(std::variant_size_v<domain::BillCategory::variant> == wire_names.size());
static_assert(std::variant_size_v<domain::BillEvent::variant> == event_labels.size());

} // namespace

BillCategoryKind bill_category_kind(domain::BillCategory const& category) {
    // The cast is valid because the enumerators count from 0 in the variant's order: a category
    // holding its fourth alternative has index 3, which is withdrawal.
    return static_cast<BillCategoryKind>(category.index());
}

std::string_view bill_category_wire_name(BillCategoryKind kind) {
    return wire_names[static_cast<std::size_t>(kind)];
}

std::optional<BillCategoryKind> bill_category_from_wire_name(std::string_view name) {
    // The match is exact and case-sensitive. A name outside the table gives nullopt, which the
    // page's category filter takes as every kind.
    for (std::size_t k = 0; k < wire_names.size(); ++k)
        if (wire_names[k] == name) return static_cast<BillCategoryKind>(k);
    return std::nullopt;
}

std::string_view bill_category_label(BillCategoryKind kind) {
    return labels[static_cast<std::size_t>(kind)];
}

std::vector<ui::Node> bill_category_label(std::span<BillCategoryKind const> kinds) {
    std::vector<ui::Node> options;
    options.reserve(kinds.size());
    for (auto kind : kinds)
        options.emplace_back(ui::el("option").attr("value", bill_category_wire_name(kind))(
            std::string(bill_category_label(kind))));
    return options;
}

std::string_view billing_period_label(BillingPeriod period) {
    switch (period) {
    case BillingPeriod::all_time:
        return "All time";
    case BillingPeriod::last_30_days:
        return "Last 30 days";
    case BillingPeriod::last_90_days:
        return "Last 90 days";
    }
    // Reached just for a value outside the enumerators, as each named period returns above.
    return "";
}

std::vector<ui::Node>
render_billing_select_options(std::span<std::pair<std::string_view, BillingPeriod> const> items) {
    std::vector<ui::Node> options;
    options.reserve(items.size());
    for (auto const& [value, period] : items)
        options.emplace_back(
            ui::el("option").attr("value", value)(std::string(billing_period_label(period))));
    return options;
}

std::string_view bill_event_label(domain::BillEvent const& event) {
    return event_labels[event.index()];
}

std::string_view bill_latest_event_label(domain::BillProjection const& bill) {
    // The empty check must come first, because back() on an empty history is undefined.
    return bill.history.empty() ? std::string_view("Bill created")
                                : bill_event_label(bill.history.back().event);
}

std::string bill_source_text(domain::BillCategory const& category) {
    namespace kind = domain::bill_category;
    // The visitor turns whichever payload the category holds into text, so each kind names the
    // record it came from by that record's own id.
    return std::visit(
        [](auto const& payload) -> std::string {
            using T = std::decay_t<decltype(payload)>;
            // The types are told apart at compile time, so each branch may use a field that just
            // its own payload has. The closing else takes what is left, today the adjustment; a
            // new alternative without a branch would land there and compile if it too had a
            // source_message_id.
            if constexpr (std::is_same_v<T, kind::Commission> || std::is_same_v<T, kind::Sale>)
                return "Order #" + std::to_string(payload.order_id);
            else if constexpr (std::is_same_v<T, kind::Task>)
                return "Task #" + std::to_string(payload.task_id);
            else if constexpr (std::is_same_v<T, kind::FixedServiceFee>)
                return "Store #" + std::to_string(payload.store_id);
            else if constexpr (std::is_same_v<T, kind::Withdrawal>)
                return "Withdrawal request " + payload.request_message_id.to_string();
            else if constexpr (std::is_same_v<T, kind::Shipping>)
                return "Sub-order #" + std::to_string(payload.sub_order_id);
            else if constexpr (std::is_same_v<T, kind::Deposit>)
                return "Deposit " + payload.payment_message_id.to_string();
            else if constexpr (std::is_same_v<T, kind::Refund>)
                return "Original bill #" + std::to_string(payload.source_bill_id);
            else
                return "Adjustment " + payload.source_message_id.to_string();
        },
        static_cast<domain::BillCategory::variant const&>(category));
}

} // namespace storvane::billing
