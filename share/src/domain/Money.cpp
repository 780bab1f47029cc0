/*
 * Copies one zero amount into all three figures, so their currencies agree.
 */
#include "domain/Money.h"

namespace storvane::domain {

AccountBalances zero_money_balances(std::string_view currency) {
    Money const zero{0, std::string(currency)};
    return {zero, zero, zero};
}

} // namespace storvane::domain
