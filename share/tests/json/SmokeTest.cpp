/*
 * Reads a two-field record from JSON, writes it back, and checks that a missing field is reported
 * with its line and column.
 */
#include <gtest/gtest.h>

#include "json/Json.h"

using namespace storvane;

namespace {
struct Money {
    std::int64_t amount_minor = 0;
    std::string currency;
    bool operator==(Money const&) const = default;
};
// Output follows this field order, although the input below names currency first.
STORVANE_JSON_RECORD(Money, amount_minor, currency)
}

TEST(Smoke, Money) {
    auto m = json::parse<Money>(R"({"currency":"USD","amount_minor":1250})");
    ASSERT_TRUE(m) << m.error().to_string();
    EXPECT_EQ(json::to_json(*m), R"({"amount_minor":1250,"currency":"USD"})");
    auto e = json::parse<Money>(R"({"amount_minor":5})");
    ASSERT_FALSE(e);
    EXPECT_EQ(e.error().to_string(), "missing field `currency` at line 1 column 18");
}
