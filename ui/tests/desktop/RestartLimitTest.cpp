// How often the window's page starts again after its process ended, on a
// clock of the test's own.

#include "desktop/RestartLimit.h"

#include <vector>

#include <gtest/gtest.h>

using namespace storvane::desktop;
using namespace std::chrono_literals;

namespace {

TEST(DesktopRestartLimit, GivesUpAtTheThirdEndWithinTheSpanOnly) {
    struct Case {
        char const* name;
        std::vector<RestartLimit::Clock::duration> ends; // since the start
        std::vector<bool> restarts;
    };
    for (auto const& c : {
             Case{"one end", {0s}, {true}},
             Case{"three at once", {0s, 1s, 2s}, {true, true, false}},
             Case{"three within the minute", {0s, 30s, 59s}, {true, true, false}},
             Case{"the first is a minute old", {0s, 30s, 60s}, {true, true, true}},
             Case{"spread out", {0s, 61s, 122s, 183s}, {true, true, true, true}},
             Case{"after giving up the count goes on", {0s, 1s, 2s, 3s}, {true, true, false, false}},
             Case{"a quiet minute starts afresh", {0s, 1s, 2s, 70s, 71s}, {true, true, false, true, true}},
         }) {
        SCOPED_TRACE(c.name);
        RestartLimit limit(3, 1min);
        RestartLimit::Clock::time_point const start{};
        std::vector<bool> restarts;
        for (auto at : c.ends)
            restarts.push_back(limit.may_restart(start + at));
        EXPECT_EQ(restarts, c.restarts);
    }
}

} // namespace
