#pragma once

#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "database/StoreError.h"
#include "domain/Bill.h"
#include "domain/Money.h"
#include "sqlite/Connection.h"
#include "time/Timestamp.h"

// What the billing page shows: the user's balances and every projected bill.
namespace storvane::database {

// The two halves succeed or fail on their own.
struct BillingSummary {
    StoreResult<domain::AccountBalances> balances;
    StoreResult<std::vector<domain::BillProjection>> bills;
};

// The currency of every amount the local store gives: it keeps none.
std::string default_currency();

// The time of a bill's latest change: that of the last entry of its history
// as stored (not the latest of their times), or its creation time.
time::Timestamp bill_activity_time(domain::BillProjection const& bill);

// The current user's balance, frozen amount and credit limit; zero amounts
// while there is no current user.
StoreResult<domain::AccountBalances> load_billing_balances(sqlite::Connection& connection);

// Every bill, latest activity first; equal times by bill id, highest first.
StoreResult<std::vector<domain::BillProjection>> load_bills(sqlite::Connection& connection);

// Both reads at once, each on a connection of its own.
boost::asio::awaitable<BillingSummary> load_billing_summary(Database const& database);

} // namespace storvane::database
