// The test runner's own promises that other tests build on.

#include "support/AsyncRunner.h"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

using namespace storvane;
using namespace storvane::test_support;
using namespace std::chrono_literals;
namespace net = boost::asio;
using Clock = std::chrono::steady_clock;

namespace {

// Ends on the tick of the runner's next look (the runner looks every 5 ms),
// a hair before it: both come due in one pass of the caller context, the
// task's end first.
net::awaitable<void> ending_with_the_next_look(std::optional<Clock::time_point> const& first_look) {
    auto const executor = co_await net::this_coro::executor;
    while (!first_look) {
        auto giving_way = net::post(executor, net::use_awaitable);
        co_await std::move(giving_way);
    }
    net::steady_timer timer(executor);
    timer.expires_at(*first_look + 5ms);
    auto waiting = timer.async_wait(net::use_awaitable);
    co_await std::move(waiting);
}

} // namespace

TEST(AsyncRunnerTest, ARunCancelledWhenEndsWithATaskThatEndsJustAsTheRunnerLooks) {
    AsyncRunner runner;
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        std::optional<Clock::time_point> first_look;
        // Never ready: only the task's own end may end the run.
        runner.run_cancelled_when(ending_with_the_next_look(first_look), [&] {
            if (!first_look) first_look = Clock::now();
            return false;
        });
    }
}
