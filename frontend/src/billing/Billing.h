#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "billing/BillLabels.h"
#include "database/BillingSummary.h"
#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "domain/Bill.h"
#include "domain/Money.h"
#include "domain/PlainEnums.h"
#include "time/Timestamp.h"
#include "toast/ToastSink.h"
#include "ui/Node.h"
#include "ui/Signal.h"

// The billing page of the merchant, provider and supplier workspaces: the
// balances and 30-day figures of the role, and the filterable list of bills.
namespace storvane::billing {

using BillingBalances = domain::AccountBalances;

// One per role shell; written by the billing loader only.
struct BillingContext {
    ui::Signal<std::optional<BillingBalances>> balances;   // none until the first good load
    ui::Signal<std::vector<domain::BillProjection>> bills; // latest activity first
    ui::Signal<bool> loading;                              // until the first load attempt has ended
};

// A hook: the three signals, made on the shell's first render.
BillingContext new_billing_context();

// Loads the summary into `context`, then again after every accepted change.
// A failed half is toasted "Unable to load billing records: " with its error
// (the balances' when both fail) and changes nothing.
boost::asio::awaitable<void> run_billing_loader(BillingContext context, database::Database database,
                                                std::shared_ptr<toast::ToastSink> toasts,
                                                database::ProjectionChangeReceiver changes);

// The hook the shells call: starts run_billing_loader as a task of the
// shell, subscribed to the current user and the bills.
void use_billing_loader(BillingContext context);

// ---- what the page computes ----

struct BillingSummaryCard {
    std::string label;
    std::int64_t amount_minor = 0;
    std::optional<std::string> detail;
    bool emphasised = false;
    friend bool operator==(BillingSummaryCard const&, BillingSummaryCard const&) = default;
};

// The cards of the role from the balances and every bill (the filters do
// not apply); 30-day figures count bills whose activity is at or after
// `now` minus 30 days. An administrator has none.
std::vector<BillingSummaryCard> billing_summary_cards(domain::UserRole role, BillingBalances const& balances,
                                                      std::span<domain::BillProjection const> bills,
                                                      time::Timestamp now);

// The category filter: a kind, or every kind.
using BillCategoryFilter = std::optional<BillCategoryKind>;

struct BillFilters {
    std::string search_text;
    BillCategoryFilter category;
    BillingPeriod period = BillingPeriod::last_30_days;
};

// Whether the bill passes the category, the period (counted back from
// `now`) and the search (trimmed, case-insensitive, in the source text, the
// latest event's label and the bill number).
bool bill_matches_filters(domain::BillProjection const& bill, BillFilters const& filters,
                          time::Timestamp now);

// The categories a role may filter by, in the select's order.
std::span<BillCategoryKind const> bill_categories_offered(domain::UserRole role);

// The billing page. It reads BillingContext.
//
//   component<BillingPage>({.role = domain::UserRole::merchant})
struct BillingPageProps {
    domain::UserRole role = domain::UserRole::merchant;
    // The workspace's first synchronisation has not ended: an empty list
    // may only mean that nothing has arrived yet.
    bool synchronizing = false;
    friend bool operator==(BillingPageProps const&, BillingPageProps const&) = default;
};
ui::Node BillingPage(BillingPageProps const& props);

} // namespace storvane::billing
