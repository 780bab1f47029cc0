#include "async/IoThread.h"

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>
#include <gtest/gtest.h>

namespace net = boost::asio;
using storvane::async::IoThread;

namespace {

TEST(IoThread, RunsEveryHandlerOnOneThreadOfItsOwn) {
    IoThread thread;
    std::vector<std::promise<std::thread::id>> ran(3);
    for (auto& promise : ran)
        net::post(thread.executor(), [&promise] { promise.set_value(std::this_thread::get_id()); });
    auto const first = ran[0].get_future().get();
    EXPECT_NE(first, std::this_thread::get_id());
    EXPECT_EQ(ran[1].get_future().get(), first);
    EXPECT_EQ(ran[2].get_future().get(), first);
}

TEST(IoThread, DestroyedFromAnotherThreadWaitsForTheRunningHandler) {
    auto thread = std::make_unique<IoThread>();
    std::promise<void> entered;
    std::promise<void> leave;
    bool finished = false;
    net::post(thread->executor(), [&] {
        entered.set_value();
        leave.get_future().wait();
        finished = true;
    });
    entered.get_future().wait();
    std::thread destroying([&] { thread.reset(); });
    leave.set_value();
    destroying.join();
    EXPECT_TRUE(finished);
}

TEST(IoThread, AHandlerThatOwnsItMayDestroyItOnItsOwnThread) {
    auto thread = std::make_shared<std::unique_ptr<IoThread>>(std::make_unique<IoThread>());
    std::promise<void> destroyed;
    net::post((*thread)->executor(), [thread, &destroyed] {
        thread->reset();
        destroyed.set_value();
    });
    destroyed.get_future().wait();
}

} // namespace
