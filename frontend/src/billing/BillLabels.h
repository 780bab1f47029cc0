#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/Bill.h"
#include "ui/Node.h"

// The words in which the billing page shows bills.
namespace storvane::billing {

// A bill's kind, in the declaration order of domain::BillCategory.
enum class BillCategoryKind : std::uint8_t {
    commission,
    task,
    fixed_service_fee,
    withdrawal,
    sale,
    shipping,
    deposit,
    refund,
    adjustment,
};

BillCategoryKind bill_category_kind(domain::BillCategory const& category);

// The kind's "type" tag on the wire ("fixed_service_fee"); the value of its
// option in the category filter.
std::string_view bill_category_wire_name(BillCategoryKind kind);
std::optional<BillCategoryKind> bill_category_from_wire_name(std::string_view name);

// "Revenue share", "Task fee", ... "Other adjustment".
std::string_view bill_category_label(BillCategoryKind kind);

// One option per kind, in the given order: the wire name as value, the
// label as text.
std::vector<ui::Node> bill_category_label(std::span<BillCategoryKind const> kinds);
// A braced list, `{}` included, is a sequence (not the single kind above).
inline std::vector<ui::Node> bill_category_label(std::initializer_list<BillCategoryKind> kinds) {
    return bill_category_label(std::span<BillCategoryKind const>(kinds.begin(), kinds.size()));
}

// The periods of the billing page's date filter.
enum class BillingPeriod : std::uint8_t { all_time, last_30_days, last_90_days };

// "All time", "Last 30 days", "Last 90 days".
std::string_view billing_period_label(BillingPeriod period);

// One option per (value, period) pair, in the given order.
std::vector<ui::Node>
render_billing_select_options(std::span<std::pair<std::string_view, BillingPeriod> const> items);

// What happened last to a bill: "Funds frozen", "Bill settled", ...; the
// reason some events carry is not part of it.
std::string_view bill_event_label(domain::BillEvent const& event);
// The label of a bill's last history entry, "Bill created" without one.
std::string_view bill_latest_event_label(domain::BillProjection const& bill);

// What a bill is for: "Order #12", "Withdrawal request <uuid>", ...
std::string bill_source_text(domain::BillCategory const& category);

} // namespace storvane::billing
