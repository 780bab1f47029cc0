/*
 * Checks that new identifiers carry the version 7 layout with the current time in front, and that
 * identifiers made in a row are distinct and ascending.
 */
#include "uuid/TimeOrdered.h"

#include <chrono>
#include <set>
#include <vector>

#include <gtest/gtest.h>

using namespace storvane::uuid;

namespace {

TEST(TimeOrdered, CarriesVersionSevenTheVariantAndTheCurrentMillisecond) {
    auto const before = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    auto const id = new_time_ordered();
    EXPECT_EQ(id.bytes[6] >> 4, 7);
    EXPECT_EQ(id.bytes[8] >> 6, 2);
    // The first six bytes hold the milliseconds, highest byte first.
    std::int64_t millis = 0;
    for (int k = 0; k < 6; ++k)
        millis = millis << 8 | id.bytes[k];
    EXPECT_GE(millis, before);
    EXPECT_LT(millis, before + 60'000);
    EXPECT_EQ(id.to_string()[14], '7');
}

// Neighbours can share a millisecond, so the order must not rest on the clock alone.
TEST(TimeOrdered, IdsMadeInARowAreDistinctAndAscending) {
    std::vector<Uuid> ids;
    for (int k = 0; k < 20'000; ++k)
        ids.push_back(new_time_ordered());
    for (std::size_t k = 1; k < ids.size(); ++k)
        ASSERT_LT(ids[k - 1], ids[k]) << k;
    EXPECT_EQ(std::set<Uuid>(ids.begin(), ids.end()).size(), ids.size());
}

} // namespace
