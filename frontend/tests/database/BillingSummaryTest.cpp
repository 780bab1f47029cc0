#include "database/BillingSummary.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "ProjectionStore.h"
#include "support/Expected.h"

namespace asio = boost::asio;
using namespace storvane;
using namespace storvane::testing;

namespace {

// A bill created at `created` (RFC 3339) with entries that occurred at the
// given times, in this order.
std::string bill_json(std::int64_t bill_id, std::string_view created, std::vector<std::string_view> entries) {
    std::string text = R"({"bill_id":)" + std::to_string(bill_id) +
                       R"(,"category":{"type":"task","task_id":1},"created_message_id":")" + id_text(80) +
                       R"(","created_at":")" + std::string(created) + R"(","history":[)";
    for (std::size_t k = 0; k < entries.size(); ++k)
        text += std::string(k > 0 ? "," : "") + R"({"message_id":")" + id_text(81) +
                R"(","event":{"type":"settled"},"amount_minor":5,"frozen_amount_minor":0,"occurred_at":")" +
                std::string(entries[k]) + R"("})";
    return text + "]}";
}

std::vector<std::int64_t> ids_of(std::vector<domain::BillProjection> const& bills) {
    std::vector<std::int64_t> ids;
    for (auto const& bill : bills)
        ids.push_back(bill.bill_id);
    return ids;
}

domain::Money usd(std::int64_t amount) {
    return {amount, "USD"};
}

TEST(BillingBalances, AreZeroWithoutACurrentUser) {
    ProjectionStore store;
    EXPECT_EQ(ok(database::load_billing_balances(store.connection())),
              (domain::AccountBalances{usd(0), usd(0), usd(0)}));
}

TEST(BillingBalances, AreTheCurrentUsersAmountsANegativeBalanceIncluded) {
    ProjectionStore store;
    store.add_current_user("merchant", -1500, 200, 10'000);
    EXPECT_EQ(ok(database::load_billing_balances(store.connection())),
              (domain::AccountBalances{usd(-1500), usd(200), usd(10'000)}));
}

TEST(Bills, ComeLatestActivityFirst) {
    ProjectionStore store;
    EXPECT_TRUE(ok(database::load_bills(store.connection())).empty());
    // 1: its last entry counts, though an earlier one is later.
    store.add_bill(1, bill_json(1, "2024-01-01T00:00:00Z", {"2024-03-01T00:00:00Z", "2024-02-01T00:00:00Z"}));
    // 2: no history; its creation counts.
    store.add_bill(2, bill_json(2, "2024-02-15T00:00:00Z", {}));
    // 3 and 4 changed at the same instant: the higher id first.
    store.add_bill(3, bill_json(3, "2024-01-01T00:00:00Z", {"2024-02-20T00:00:00.5Z"}));
    store.add_bill(4, bill_json(4, "2024-01-01T00:00:00Z", {"2024-02-20T00:00:00.500Z"}));
    // 5: a fraction of a second later than 3 and 4.
    store.add_bill(5, bill_json(5, "2024-02-20T00:00:00.500001Z", {}));
    EXPECT_EQ(ids_of(ok(database::load_bills(store.connection()))),
              (std::vector<std::int64_t>{5, 4, 3, 2, 1}));
}

TEST(BillingSummary, EachHalfSucceedsOrFailsOnItsOwn) {
    ProjectionStore store;
    store.add_current_user("merchant", 700, 0, 0);
    store.add_bill(1, bill_json(1, "2024-01-01T00:00:00Z", {}));
    store.add_bill(2, R"({"bill_id":2)");

    asio::thread_pool workers{2};
    asio::io_context io;
    auto database = ok(database::Database::open(store.path(), workers.get_executor()));
    auto summary = asio::co_spawn(io, database::load_billing_summary(database), asio::use_future);
    io.run();
    auto [balances, bills] = summary.get();

    EXPECT_EQ(ok(std::move(balances)), (domain::AccountBalances{usd(700), usd(0), usd(0)}));
    ASSERT_FALSE(bills);
    EXPECT_TRUE(bills.error().message.starts_with("EOF while parsing an object")) << bills.error().message;
}

} // namespace
