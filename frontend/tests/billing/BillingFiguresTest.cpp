// What the billing page computes: the role's summary cards and the filters.

#include <array>

#include <gtest/gtest.h>

#include "Bills.h"
#include "billing/Billing.h"
#include "workspace/RenderedHtml.h"

using namespace storvane;
using namespace storvane::billing;
using namespace storvane::testing;

namespace {

namespace category = domain::bill_category;

// Runs the billing calculations without a page: hand-made bills go into the summary cards and the
// bill filter, and the select options are rendered to HTML. Each test that depends on age reads
// the clock once and passes the same `now` to the bills and to the code under test, so a bill
// meant to be exactly 30 days old is exactly that. Amounts are in minor units, so 51000 is
// $510.00.
domain::AccountBalances balances(std::int64_t balance, std::int64_t frozen, std::int64_t credit,
                                 std::string currency = "USD") {
    // Only the credit takes the given currency. Balance and frozen funds stay in USD, which lets
    // the EUR case below show that the detail line uses the credit's own currency.
    return {{balance, "USD"}, {frozen, "USD"}, {credit, std::move(currency)}};
}

// Reduces the cards to label and amount, so one comparison checks their order, their number and
// their figures together.
std::vector<std::pair<std::string, std::int64_t>> amounts(std::vector<BillingSummaryCard> const& cards) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (auto const& card : cards)
        out.emplace_back(card.label, card.amount_minor);
    return out;
}

using Amounts = std::vector<std::pair<std::string, std::int64_t>>;

// Ages and signs decide what counts. Commissions 29 and 31 days old give the merchant 250, not
// 650, while the fee at exactly 30 days is still inside the window. A role takes one sign only:
// the provider's share is the +250 alone, neither netted with the -250 to zero nor added to it as
// 500.
TEST(BillingCards, EachRoleCountsItsOwnFigures) {
    auto const now = workspace::utc_now();
    std::vector<domain::BillProjection> bills = {
        bill(1, category::Commission{12}, -250, days_ago(29, now)),
        bill(2, category::Commission{13}, -400, days_ago(31, now)),
        bill(3, category::Commission{14}, 250, days_ago(1, now)),
        bill(4, category::Task{2}, -100, days_ago(2, now)),
        bill(5, category::FixedServiceFee{5}, -3000, days_ago(30, now)),
        bill(6, category::Withdrawal{id(6)}, -5000, days_ago(400, now)),
        bill(7, category::Sale{15}, 900, days_ago(3, now)),
        bill(8, category::Shipping{16}, 120, days_ago(3, now)),
        bill(9, category::Sale{17}, std::nullopt, days_ago(1, now)), // no history: counts nowhere
        bill(10, category::Shipping{18}, -70, days_ago(3, now)),
    };
    auto const merchant =
        billing_summary_cards(domain::UserRole::merchant, balances(1000, 300, 50000), bills, now);
    // The available balance is cash plus credit, 1000 + 50000 = 51000; the 300 frozen is not taken
    // off. Expenses are stored as negative amounts and shown as positive ones.
    EXPECT_EQ(amounts(merchant), (Amounts{{"Available balance", 51000},
                                          {"Cash balance", 1000},
                                          {"Frozen funds", 300},
                                          {"30-day revenue share expense", 250},
                                          {"30-day task expense", 100},
                                          {"30-day fixed fees", 3000}}));
    EXPECT_EQ(merchant[0].detail, "Includes $500.00 in available credit");
    EXPECT_TRUE(merchant[0].emphasised);
    EXPECT_FALSE(merchant[1].emphasised);
    EXPECT_EQ(merchant[5].detail, "Monthly fixed service fees by store");

    // A negative balance is passed through, not raised to zero. Total withdrawals has no 30-day
    // limit, so the 400-day-old bill counts in full.
    EXPECT_EQ(amounts(billing_summary_cards(domain::UserRole::provider, balances(-20, 0, 0), bills, now)),
              (Amounts{{"Available to withdraw", -20},
                       {"Total withdrawals", 5000},
                       {"30-day revenue share", 250}}));
    // Shipping counts the positive 120 only; the -70 does not lower it to 50.
    EXPECT_EQ(amounts(billing_summary_cards(domain::UserRole::supplier, balances(7, 0, 0), bills, now)),
              (Amounts{{"Available to withdraw", 7},
                       {"Total withdrawals", 5000},
                       {"30-day sales", 900},
                       {"30-day shipping fees", 120}}));
    EXPECT_TRUE(billing_summary_cards(domain::UserRole::admin, balances(7, 0, 0), bills, now).empty());
    // A currency other than USD is written as its code before the amount instead of a dollar sign.
    EXPECT_EQ(
        billing_summary_cards(domain::UserRole::merchant, balances(0, 0, 500, "EUR"), {}, now)[0].detail,
        "Includes EUR 5.00 in available credit");
}

TEST(BillingCards, ExtremeAmountsSaturateInsteadOfOverflowing) {
    auto const now = workspace::utc_now();
    auto const min = std::numeric_limits<std::int64_t>::min();
    auto const max = std::numeric_limits<std::int64_t>::max();
    // Negating the smallest 64-bit value gives one more than the largest, so the first bill alone
    // already needs the limit, and the second adds 5 on top of it.
    std::vector<domain::BillProjection> bills = {bill(1, category::Task{1}, min, now),
                                                 bill(2, category::Task{2}, -5, now)};
    auto cards = billing_summary_cards(domain::UserRole::merchant, balances(max, 0, 10), bills, now);
    // Balance plus credit would be max + 10. Card 4 is the task expense, by the merchant order
    // checked in the test above.
    EXPECT_EQ(cards[0].amount_minor, max);
    EXPECT_EQ(cards[4].amount_minor, max);
}

// Each case runs all the bills through the filter and compares the ids that pass, in the order of
// the list. Bill 312 at 31 days and bill 12 at 89 days sit on either side of the 30-day limit.
// Bill 5 has no history, so its creation time decides its period and it is found as "bill
// created".
TEST(BillFilters, CategoryPeriodAndSearch) {
    auto const now = workspace::utc_now();
    std::vector<domain::BillProjection> bills = {
        bill(1, category::Commission{12}, -250, days_ago(1, now)),
        bill(2, category::Sale{120}, 250, days_ago(1, now)),
        bill(3, category::Sale{13}, 250, days_ago(1, now), domain::bill_event::FundsFrozen{}),
        bill(312, category::Refund{4}, 10, days_ago(31, now)),
        bill(12, category::Withdrawal{id(77)}, -10, days_ago(89, now)),
        bill(5, category::Deposit{id(78)}, std::nullopt, days_ago(2, now)),
    };
    struct Case {
        BillFilters filters;
        std::vector<std::int64_t> shown;
    };
    auto const all_time = BillingPeriod::all_time;
    // The search is trimmed, ignores case and matches parts of words: "order #12" also finds order
    // #120, and a bare "12" finds bill numbers 312 and 12 too. Category and search must both hold,
    // so "13" with commission finds nothing, because bill 3 is a sale.
    for (auto const& c : {
             Case{{"", std::nullopt, BillingPeriod::last_30_days}, {1, 2, 3, 5}},
             Case{{"", std::nullopt, BillingPeriod::last_90_days}, {1, 2, 3, 312, 12, 5}},
             Case{{"  ORDER #12 ", std::nullopt, all_time}, {1, 2}},
             Case{{"12", std::nullopt, all_time}, {1, 2, 312, 12}},
             Case{{"frozen", std::nullopt, all_time}, {3}},
             Case{{"bill created", std::nullopt, all_time}, {5}},
             Case{{"withdrawal request " + id(77).to_string(), std::nullopt, all_time}, {12}},
             Case{{"", BillCategoryKind::sale, all_time}, {2, 3}},
             Case{{"13", BillCategoryKind::commission, all_time}, {}},
         }) {
        std::vector<std::int64_t> shown;
        for (auto const& one : bills)
            if (bill_matches_filters(one, c.filters, now)) shown.push_back(one.bill_id);
        EXPECT_EQ(shown, c.shown) << '"' << c.filters.search_text << '"';
    }
}

TEST(BillLabels, OptionsFollowTheGivenOrder) {
    std::array kinds{BillCategoryKind::sale, BillCategoryKind::shipping, BillCategoryKind::withdrawal,
                     BillCategoryKind::refund, BillCategoryKind::adjustment};
    EXPECT_EQ(rendered_html([&] { return ui::fragment(bill_category_label(kinds)); }),
              R"(<option value="sale">Sales income</option><option value="shipping">Shipping fee</option>)"
              R"(<option value="withdrawal">Withdrawal</option><option value="refund">Refund</option>)"
              R"(<option value="adjustment">Other adjustment</option>)");
    // An empty list renders nothing, so the "All types" option has to come from the page itself.
    EXPECT_EQ(rendered_html([] { return ui::fragment(bill_category_label({})); }), "");
    // The caller supplies each option's value; the label is derived from the period.
    std::array<std::pair<std::string_view, BillingPeriod>, 2> periods{
        {{"90", BillingPeriod::last_90_days}, {"all", BillingPeriod::all_time}}};
    EXPECT_EQ(rendered_html([&] { return ui::fragment(render_billing_select_options(periods)); }),
              R"(<option value="90">Last 90 days</option><option value="all">All time</option>)");
}

} // namespace
