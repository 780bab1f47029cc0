/*
 * Computes what the billing page displays from balances and bills: the summary cards of a role,
 * whether a bill passes the filters, and the categories a role may choose. Nothing here keeps
 * state or reads a clock; the caller passes `now`, so one render can use the same moment for cards
 * and rows. Amounts are whole minor units with a sign, negative for expense and positive for
 * income, and sums stop at the integer limits instead of wrapping.
 */
#include <array>
#include <limits>

#include "billing/Billing.h"
#include "workspace/AmountText.h"
#include "workspace/TextInput.h"

namespace storvane::billing {

namespace {

// In seconds: 30 × 86,400 = 2,592,000 and 90 × 86,400 = 7,776,000.
constexpr std::int64_t thirty_days = 2'592'000;
constexpr std::int64_t ninety_days = 7'776'000;

time::Timestamp seconds_before(time::Timestamp now, std::int64_t seconds) {
    // The nanoseconds carry over unchanged, so the cutoff is exactly whole days back: 10,000,000
    // seconds less thirty days is 7,408,000 with the same fraction.
    return {now.seconds - seconds, now.nanos};
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // which limit to return: the maximum plus 1 stays the maximum.
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

enum class Direction { expense, income };

// The sum of the latest amounts of the bills of `kind` that go the given
// way: the magnitudes of the negative ones, or the positive ones. Bills
// without history count for nothing; with `since`, neither do bills last
// touched before it.
std::int64_t sum_latest(std::span<domain::BillProjection const> bills, BillCategoryKind kind,
                        Direction direction, std::optional<time::Timestamp> since) {
    std::int64_t sum = 0;
    for (auto const& bill : bills) {
        // The history test also guards the back() call below.
        if (bill.history.empty() || bill_category_kind(bill.category) != kind) continue;
        // A bill whose activity falls exactly on `since` still counts.
        if (since && database::bill_activity_time(bill) < *since) continue;
        auto const amount = bill.history.back().amount_minor;
        // With latest amounts -500, 200 and -300, expense gives 800 and income gives 200; a zero
        // amount adds to neither. The smallest 64-bit value has no positive counterpart, so
        // negating it would overflow, and the maximum is used in its place.
        if (direction == Direction::expense && amount < 0)
            sum = saturating_add(sum, amount == std::numeric_limits<std::int64_t>::min()
                                          ? std::numeric_limits<std::int64_t>::max()
                                          : -amount);
        else if (direction == Direction::income && amount > 0)
            sum = saturating_add(sum, amount);
    }
    return sum;
}

std::string credit_text(domain::Money const& credit) {
    return credit.currency == "USD" ? workspace::dollar_text(credit.amount_minor)
                                    : workspace::currency_text(credit.currency, credit.amount_minor);
}

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    // Changes the letters A to Z alone. Bytes of other characters pass through untouched, which
    // keeps UTF-8 text valid, but accented letters match just in the same case.
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// The order of these lists is the order of the options in the select. They have static storage, so
// the spans handed out by bill_categories_offered stay valid.
constexpr std::array merchant_categories = {
    BillCategoryKind::commission, BillCategoryKind::task,   BillCategoryKind::fixed_service_fee,
    BillCategoryKind::deposit,    BillCategoryKind::refund, BillCategoryKind::adjustment};
constexpr std::array provider_categories = {BillCategoryKind::commission, BillCategoryKind::withdrawal,
                                            BillCategoryKind::refund, BillCategoryKind::adjustment};
constexpr std::array supplier_categories = {BillCategoryKind::sale, BillCategoryKind::shipping,
                                            BillCategoryKind::withdrawal, BillCategoryKind::refund,
                                            BillCategoryKind::adjustment};

} // namespace

std::vector<BillingSummaryCard> billing_summary_cards(domain::UserRole role, BillingBalances const& balances,
                                                      std::span<domain::BillProjection const> bills,
                                                      time::Timestamp now) {
    auto const window = seconds_before(now, thirty_days);
    auto const balance = balances.balance.amount_minor;
    // A lambda, so that the merchant's cards do not pay for a pass over the bills they have no use
    // for. The empty `since` makes it a total over all time, unlike the 30-day figures.
    auto const withdrawals = [&] {
        return sum_latest(bills, BillCategoryKind::withdrawal, Direction::expense, {});
    };
    switch (role) {
    case domain::UserRole::merchant:
        // The first card adds credit to cash: a balance of 12,000 and a credit limit of 5,000 give
        // 17,000, while the cash card shows 12,000. A negative balance is reduced by the credit in
        // the same way.
        return {
            {"Available balance", saturating_add(balance, balances.credit_limit.amount_minor),
             "Includes " + credit_text(balances.credit_limit) + " in available credit", true},
            {"Cash balance", balance, std::nullopt, false},
            {"Frozen funds", balances.frozen_amount.amount_minor, std::nullopt, false},
            {"30-day revenue share expense",
             sum_latest(bills, BillCategoryKind::commission, Direction::expense, window), std::nullopt,
             false},
            {"30-day task expense", sum_latest(bills, BillCategoryKind::task, Direction::expense, window),
             std::nullopt, false},
            {"30-day fixed fees",
             sum_latest(bills, BillCategoryKind::fixed_service_fee, Direction::expense, window),
             "Monthly fixed service fees by store", false},
        };
    case domain::UserRole::provider:
        return {
            {"Available to withdraw", balance, std::nullopt, true},
            {"Total withdrawals", withdrawals(), std::nullopt, false},
            {"30-day revenue share",
             sum_latest(bills, BillCategoryKind::commission, Direction::income, window), std::nullopt, false},
        };
    case domain::UserRole::supplier:
        return {
            {"Available to withdraw", balance, std::nullopt, true},
            {"Total withdrawals", withdrawals(), std::nullopt, false},
            {"30-day sales", sum_latest(bills, BillCategoryKind::sale, Direction::income, window),
             std::nullopt, false},
            {"30-day shipping fees", sum_latest(bills, BillCategoryKind::shipping, Direction::income, window),
             std::nullopt, false},
        };
    case domain::UserRole::admin:
        break;
    }
    return {};
}

bool bill_matches_filters(domain::BillProjection const& bill, BillFilters const& filters,
                          time::Timestamp now) {
    // An unset category lets each kind through. The cheap tests come before the search, which has
    // to build strings.
    if (filters.category && *filters.category != bill_category_kind(bill.category)) return false;
    if (filters.period != BillingPeriod::all_time) {
        auto const cutoff =
            seconds_before(now, filters.period == BillingPeriod::last_30_days ? thirty_days : ninety_days);
        // Same boundary as in sum_latest: activity exactly at the cutoff passes.
        if (database::bill_activity_time(bill) < cutoff) return false;
    }
    // Both sides of the comparison are lowered, so "ORDER" finds "Order #12". A query of white
    // space alone trims to nothing and filters nothing out.
    auto const query = ascii_lower(workspace::trim_white_space(filters.search_text));
    if (query.empty()) return true;
    // One hit in the three texts is enough, and it may be partial: "12" finds the source "Order
    // #12" and also bill number 312.
    return ascii_lower(bill_source_text(bill.category)).find(query) != std::string::npos ||
           ascii_lower(bill_latest_event_label(bill)).find(query) != std::string::npos ||
           std::to_string(bill.bill_id).find(query) != std::string::npos;
}

std::span<BillCategoryKind const> bill_categories_offered(domain::UserRole role) {
    switch (role) {
    case domain::UserRole::merchant:
        return merchant_categories;
    case domain::UserRole::provider:
        return provider_categories;
    case domain::UserRole::supplier:
        return supplier_categories;
    case domain::UserRole::admin:
        break;
    }
    return {};
}

} // namespace storvane::billing
