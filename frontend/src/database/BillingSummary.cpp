/*
 * Reads the billing page's data from the local projection tables: balances from the current user's
 * row, bills from their JSON column. load_billing_summary runs both reads side by side and keeps
 * their results apart, so an error in one leaves the other usable.
 */
#include "database/BillingSummary.h"

#include <algorithm>

#include <boost/asio/experimental/awaitable_operators.hpp>

#include "base/Try.h"
#include "domain/Payloads.h"

namespace storvane::database {

std::string default_currency() {
    return "USD";
}

time::Timestamp bill_activity_time(domain::BillProjection const& bill) {
    return bill.history.empty() ? bill.created_at : bill.history.back().occurred_at;
}

StoreResult<domain::AccountBalances> load_billing_balances(sqlite::Connection& connection) {
    auto query =
        SV_TRY(connection.prepare("SELECT balance_minor, frozen_amount_minor, credit_limit_minor FROM "
                                  "current_user_projection WHERE slot = 1"));
    auto currency = default_currency();
    // No row means no current user, which is answered with zero amounts rather than an error.
    if (!SV_TRY(query.step())) return domain::zero_money_balances(currency);
    domain::AccountBalances balances;
    balances.balance = {SV_TRY(query.column_int64(0)), currency};
    balances.frozen_amount = {SV_TRY(query.column_int64(1)), currency};
    balances.credit_limit = {SV_TRY(query.column_int64(2)), currency};
    return balances;
}

StoreResult<std::vector<domain::BillProjection>> load_bills(sqlite::Connection& connection) {
    std::vector<domain::BillProjection> bills;
    auto query = SV_TRY(connection.prepare("SELECT bill_json FROM bill_projection"));
    // One row that cannot be read or parsed ends the load with its error; no partial list is
    // returned.
    while (SV_TRY(query.step()))
        bills.push_back(SV_TRY(domain::parse_bill_projection_column(SV_TRY(query.column_text_view(0)))));
    // Sorted here because the activity time comes out of the parsed bill, not from a column the
    // query could order by. The id as second key keeps the order independent of the row order.
    std::ranges::stable_sort(bills, [](domain::BillProjection const& a, domain::BillProjection const& b) {
        auto a_time = bill_activity_time(a), b_time = bill_activity_time(b);
        if (a_time != b_time) return a_time > b_time;
        return a.bill_id > b.bill_id;
    });
    return bills;
}

boost::asio::awaitable<BillingSummary> load_billing_summary(Database const& database) {
    using namespace boost::asio::experimental::awaitable_operators;
    auto balances = database.run(&load_billing_balances);
    auto bills = database.run(&load_bills);
    // The && operator awaits both together. A failed read comes back as a StoreResult value, not
    // an exception, so it does not cancel the other.
    auto [balances_result, bills_result] = co_await (std::move(balances) && std::move(bills));
    co_return BillingSummary{std::move(balances_result), std::move(bills_result)};
}

} // namespace storvane::database
