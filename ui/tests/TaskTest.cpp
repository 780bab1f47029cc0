// The UI executor and what tasks wait on: timers, action channels, one-shot
// replies, watches, and work on other executors.

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <gtest/gtest.h>

#include "ui/MemoryHost.h"
#include "ui/Ui.h"

using namespace storvane::ui;
using namespace std::chrono_literals;
namespace asio = boost::asio;

namespace {

// The sleeps are spawned out of order. Advancing by 1.5s passes the first deadline alone; the next
// 10s pass the other two in one step, and they must still fire as 2s, then 4s.
TEST(UiTask, TimersFireInDeadlineOrderOnTheManualClock) {
    MemoryHost host;
    std::vector<std::string> fired;
    for (auto [name, after] : {std::pair{"4s", 4s}, std::pair{"1s", 1s}, std::pair{"2s", 2s}})
        host.tasks().spawn([&fired, name, after]() -> asio::awaitable<void> {
            // The body reads its captures after this suspension, so the test relies on spawn
            // keeping the closure alive as long as the coroutine.
            co_await sleep_for(after);
            fired.push_back(name);
        });
    host.advance(1500ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"1s"}));
    host.advance(10s);
    EXPECT_EQ(fired, (std::vector<std::string>{"1s", "2s", "4s"}));
}

TEST(UiTask, ASpawnAfterTheOwnerIsGoneDoesNotRun) {
    TaskScope scope;
    bool ran = false;
    {
        MemoryHost host;
        // This copy outlives the host, so the spawn below meets a scope whose owner is already
        // destroyed.
        scope = host.tasks();
    }
    EXPECT_FALSE(scope.spawn([&ran]() -> asio::awaitable<void> {
        ran = true;
        co_return;
    }));
    EXPECT_FALSE(ran);
}

TEST(UiTask, ActionsFromOtherThreadsWakeTheBodyAndRepliesComeBack) {
    struct Ask {
        int number;
        // The reply's sender travels inside the message, so whoever takes the Ask out of the queue
        // is the one who can answer it.
        OneshotSender<int> reply;
    };
    MemoryHost host;
    auto [handle, actions] = Actions<Ask>::make();
    host.tasks().spawn([actions = std::move(actions)]() mutable -> asio::awaitable<void> {
        while (auto ask = co_await actions.next())
            ask->reply.send(ask->number * 2);
    });
    std::vector<int> answers;
    for (int k = 1; k <= 3; ++k) {
        auto [reply, answer] = oneshot<int>();
        // Joining each thread before the next round fixes the order of the asks as 1, 2, 3, and so
        // the answers as 2, 4, 6.
        std::thread([handle = handle, k, reply = std::move(reply)]() mutable {
            handle.send(Ask{k, std::move(reply)});
        }).join();
        host.tasks().spawn([&answers, answer = std::move(answer)]() mutable -> asio::awaitable<void> {
            auto got = co_await answer.wait();
            // A -1 would show that an ask was dropped without an answer.
            answers.push_back(got.value_or(-1));
        });
    }
    ASSERT_TRUE(host.run_until([&] { return answers.size() == 3; }));
    EXPECT_EQ(answers, (std::vector<int>{2, 4, 6}));
}

TEST(UiTask, AReplyWhoseSenderWentUnansweredReadsAsNone) {
    MemoryHost host;
    // The outer optional tells whether the wait has ended, the inner one whether it brought a
    // reply. It is empty while the sender lives, then holds an empty optional once the sender is
    // dropped.
    std::optional<std::optional<bool>> got;
    auto [reply, answer] = oneshot<bool>();
    host.tasks().spawn([&got, answer = std::move(answer)]() mutable -> asio::awaitable<void> {
        got = co_await answer.wait();
    });
    host.settle();
    EXPECT_FALSE(got);
    { auto dropped = std::move(reply); }
    host.settle();
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

TEST(UiTask, AWatchDeliversTheLatestValueOnceAndEndsWithItsSender) {
    MemoryHost host;
    auto [sender, receiver] = watch<std::vector<int>>({});
    std::vector<std::vector<int>> seen;
    bool ended = false;
    host.tasks().spawn([&, receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
        while (auto topics = co_await receiver.changed())
            seen.push_back(*topics);
        ended = true;
    });
    host.settle();
    EXPECT_TRUE(seen.empty()) << "the initial value counts as seen";
    // Both sends are over before the body gets to look, so it sees only {2, 3}: a watch keeps the
    // latest value, not a queue.
    std::thread([&sender] {
        sender.send({1});
        sender.send({2, 3});
    }).join();
    host.settle();
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{2, 3}}));
    // No settle comes between this send and the end of the sender, so the body finds an unseen
    // value and the end at the same time.
    sender.send({4});
    { auto gone = std::move(sender); }
    host.settle();
    EXPECT_EQ(seen, (std::vector<std::vector<int>>{{2, 3}, {4}}))
        << "a last value is delivered before the end";
    EXPECT_TRUE(ended);
}

TEST(UiTask, AWatchSenderLearnsThatItsReceiverIsGone) {
    // No host is needed: a watch's sender can be asked and used without a running executor.
    auto [sender, receiver] = watch<int>(0);
    EXPECT_FALSE(sender.is_closed());
    EXPECT_TRUE(sender.send(1));
    { auto gone = std::move(receiver); }
    EXPECT_TRUE(sender.is_closed());
    EXPECT_FALSE(sender.send(2));
}

TEST(UiTask, FirstOfTakesWhicheverSourceIsReadyAndStarvesNeither) {
    MemoryHost host;
    auto [handle, actions] = Actions<int>::make();
    auto [sender, changes] = watch<int>(0);
    std::string order;
    bool ended = false;
    host.tasks().spawn(
        [&, actions = std::move(actions), changes = std::move(changes)]() mutable -> asio::awaitable<void> {
            for (;;) {
                auto next = co_await first_of(actions, changes);
                // The action handle stays alive throughout, so the end of the watch alone is
                // enough to end the loop.
                if (next.is_ended()) break;
                order += next.first() ? 'a' : 'c';
            }
            ended = true;
        });
    // A long queue of actions does not hold a change back: each wait picks
    // between the two ready sources at random.
    for (int k = 0; k < 100; ++k)
        handle.send(k);
    sender.send(1);
    host.settle();
    ASSERT_EQ(order.size(), 101u);
    // With an even pick, the change would come after 40 or more actions about once in 2^40 runs.
    EXPECT_LT(order.find('c'), 40u) << order;

    // Actions still queued are taken before the watch's end ends the loop.
    handle.send(1);
    handle.send(2);
    { auto gone = std::move(sender); }
    host.settle();
    EXPECT_EQ(order.size(), 103u);
    EXPECT_TRUE(ended);
}

TEST(UiTask, AnAwaitedWaitRacesActionsWithoutLosingWhatItDelivered) {
    // The store's projection waits are awaitables of their own; first_of
    // takes them through Awaited.
    MemoryHost host;
    auto [handle, actions] = Actions<int>::make();
    auto [sender, receiver] = watch<int>(0);
    std::vector<int> changes;
    int handled = 0;
    bool ended = false;
    host.tasks().spawn([&, actions = std::move(actions),
                        receiver = std::move(receiver)]() mutable -> asio::awaitable<void> {
        // The lambda makes a new wait each time it is called and owns the receiver, so what the
        // receiver has already seen carries over from one wait to the next.
        auto source = awaited<int>([receiver = std::move(receiver)]() mutable { return receiver.changed(); });
        for (;;) {
            auto next = co_await first_of(actions, source);
            if (next.is_ended()) break;
            if (next.first())
                ++handled;
            else
                changes.push_back(*next.second());
        }
        ended = true;
    });
    host.settle();
    // Each round makes two actions and one change ready together, so the change often loses the
    // race. If a losing wait were thrown away with its value, the count after round k would fall
    // short of k. The actions add up to 2 * 50 = 100.
    for (int k = 1; k <= 50; ++k) {
        handle.send(k);
        handle.send(k);
        sender.send(k);
        host.settle();
        ASSERT_EQ(changes.size(), static_cast<std::size_t>(k)) << "change " << k << " was lost";
        EXPECT_EQ(changes.back(), k);
    }
    EXPECT_EQ(handled, 100);
    { auto gone = std::move(sender); }
    host.settle();
    EXPECT_TRUE(ended);
}

TEST(UiTask, DroppingAUiTaskCancelsItsCoroutineOnTheIoContext) {
    asio::io_context io;
    // Keeps run() from returning before the first work reaches the context.
    auto guard = asio::make_work_guard(io);
    std::thread io_thread([&io] { io.run(); });
    // Written on the I/O thread and read on this one, hence atomic. It is declared outside the
    // host's block because the coroutine may set it after the host is gone.
    std::atomic<bool> inner_ended = false;
    {
        MemoryHost host;
        // Captureless: a coroutine lambda's captures die with the closure.
        auto inner = [](asio::io_context& io, std::atomic<bool>& ended) -> asio::awaitable<void> {
            asio::steady_timer timer(io, 1h);
            boost::system::error_code ec;
            // The error goes into ec instead of being thrown, so a cancelled wait still reaches
            // the line that sets the flag.
            co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            ended = true;
        };
        host.tasks().spawn([&io, &inner_ended, inner]() -> asio::awaitable<void> {
            auto work = inner(io, inner_ended);
            co_await run_on(io.get_executor(), std::move(work));
        });
        host.settle();
        // The I/O thread runs on real time, which the host's manual clock does not move, so this
        // gives the timer's wait time to begin.
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(inner_ended);
    } // the host's tasks are dropped
    // The coroutine ends on the I/O thread some time after the host is destroyed, so the flag is
    // polled, with a limit that turns a lost cancellation into a failure and not a hang.
    auto const deadline = std::chrono::steady_clock::now() + 10s;
    while (!inner_ended && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(inner_ended) << "the timer on the I/O thread was cancelled";
    // Without the guard run() can return once its work is done. The thread must be joined before
    // its object is destroyed, or the program terminates.
    guard.reset();
    io_thread.join();
}

} // namespace
