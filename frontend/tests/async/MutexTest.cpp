#include "async/Mutex.h"

#include <atomic>
#include <string>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

namespace net = boost::asio;
using storvane::async::Mutex;

namespace {

// Takes the lock, notes its name and lets it go again; `got_nothing` tells
// that the wait was cancelled.
net::awaitable<void> take_and_note(Mutex& mutex, std::vector<std::string>& order, std::string name,
                                   bool& got_nothing) {
    auto guard = co_await mutex.lock();
    if (!guard) {
        got_nothing = true;
        co_return;
    }
    order.push_back(std::move(name));
}

} // namespace

TEST(Mutex, WaitersGetTheLockInArrivalOrder) {
    net::io_context io;
    Mutex mutex;
    auto holder = mutex.try_lock();
    ASSERT_TRUE(holder);

    std::vector<std::string> order;
    bool unused = false;
    for (auto const* name : {"first", "second", "third"}) {
        net::co_spawn(io, take_and_note(mutex, order, name, unused), net::detached);
        io.run_for(std::chrono::milliseconds(1)); // each one queues before the next starts
    }
    EXPECT_TRUE(order.empty());
    EXPECT_FALSE(mutex.try_lock()) << "a release must not let a newcomer overtake the queue";

    holder->unlock();
    io.restart();
    io.run();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_TRUE(mutex.try_lock()) << "the lock is free once the queue has drained";
}

TEST(Mutex, CancelledWaiterLeavesTheQueueWithoutTheLock) {
    net::io_context io;
    Mutex mutex;
    auto holder = mutex.try_lock();
    ASSERT_TRUE(holder);

    std::vector<std::string> order;
    bool first_cancelled = false, second_cancelled = false, third_cancelled = false;
    net::cancellation_signal cancel_second;
    net::co_spawn(io, take_and_note(mutex, order, "first", first_cancelled), net::detached);
    net::co_spawn(io, take_and_note(mutex, order, "second", second_cancelled),
                  net::bind_cancellation_slot(cancel_second.slot(), net::detached));
    net::co_spawn(io, take_and_note(mutex, order, "third", third_cancelled), net::detached);
    io.run_for(std::chrono::milliseconds(5));

    cancel_second.emit(net::cancellation_type::terminal);
    io.restart();
    io.run_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(second_cancelled) << "the cancelled waiter resumes at once, without the lock";
    EXPECT_TRUE(order.empty()) << "and nobody else got the lock meanwhile";

    holder->unlock();
    io.restart();
    io.run();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "third"}));
    EXPECT_FALSE(first_cancelled);
    EXPECT_FALSE(third_cancelled);
    EXPECT_TRUE(mutex.try_lock());
}

// Coroutines on several executors and threads hammer one lock; inside it
// each suspends once, so that a broken exclusion would let others in.
TEST(Mutex, ExcludesAcrossThreadsAndExecutors) {
    constexpr int workers = 8;
    constexpr int rounds = 300;
    net::thread_pool pool(4);
    net::io_context other;
    Mutex mutex;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    long counter = 0; // guarded by the mutex only
    std::atomic<int> finished{0};

    auto worker = [&](net::any_io_executor executor) -> net::awaitable<void> {
        for (int round = 0; round < rounds; ++round) {
            auto guard = co_await mutex.lock();
            if (inside.fetch_add(1) != 0) overlapped = true;
            long const seen = counter;
            co_await net::post(executor, net::use_awaitable);
            counter = seen + 1;
            inside.fetch_sub(1);
        }
        ++finished;
    };
    for (int i = 0; i < workers; ++i) {
        net::any_io_executor executor = i % 2 == 0 ? net::any_io_executor(net::make_strand(pool))
                                                   : net::any_io_executor(other.get_executor());
        auto task = worker(executor);
        net::co_spawn(executor, std::move(task), net::detached);
    }
    std::thread other_thread([&] {
        while (finished.load() < workers) {
            other.restart();
            other.run_for(std::chrono::milliseconds(10));
        }
    });
    other_thread.join();
    pool.join();

    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(counter, long{workers} * rounds);
    EXPECT_TRUE(mutex.try_lock());
}

// A cancellation that arrives as the lock is being handed over must not
// lose it: whichever way the race goes, the lock ends up free.
TEST(Mutex, CancellationRacingTheHandOverNeverLosesTheLock) {
    net::thread_pool pool(2);
    Mutex mutex;
    for (int attempt = 0; attempt < 200; ++attempt) {
        auto holder = mutex.try_lock();
        ASSERT_TRUE(holder);
        auto strand = net::make_strand(pool);
        net::cancellation_signal cancel;
        std::atomic<bool> finished{false};
        auto waiter = [&]() -> net::awaitable<void> { auto guard = co_await mutex.lock(); };
        auto task = waiter();
        net::co_spawn(
            strand, std::move(task),
            net::bind_cancellation_slot(cancel.slot(), [&](std::exception_ptr) { finished = true; }));
        net::post(strand, [&] { cancel.emit(net::cancellation_type::terminal); });
        holder->unlock();
        while (!finished.load())
            std::this_thread::yield();
        bool freed = false;
        for (int spin = 0; spin < 1000 && !freed; ++spin) {
            freed = mutex.try_lock().has_value();
            if (!freed) std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ASSERT_TRUE(freed) << "attempt " << attempt;
    }
    pool.join();
}
