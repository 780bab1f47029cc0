#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "json/Describe.h"

namespace storvane::domain {

// An amount in minor units of its currency (cents for "USD"); may be negative.
struct Money {
    std::int64_t amount_minor = 0;
    std::string currency;

    friend bool operator==(Money const&, Money const&) = default;
};
STORVANE_JSON_RECORD(Money, amount_minor, currency)

// The three figures of a user's account. It has no JSON form: the store fills
// it from the current user's columns.
struct AccountBalances {
    Money balance;
    Money frozen_amount;
    Money credit_limit;

    friend bool operator==(AccountBalances const&, AccountBalances const&) = default;
};

// The figures of an account about which nothing is known yet: zero in every
// place, in the given currency.
AccountBalances zero_money_balances(std::string_view currency);

} // namespace storvane::domain
