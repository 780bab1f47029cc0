/*
 * Drives the projection change registry through subscribing, publishing and waiting, and checks
 * which topics a subscriber gets. In all tests but the last, one thread does everything: a wait is
 * a coroutine queued on the fixture's io_context, and it advances only when settle() polls that
 * context, so a check of a wait always follows a settle(). The last test runs the context on the
 * main thread while other threads publish. A finished wait gives the accepted topics, or nullopt
 * after a cancellation or once the registry is gone.
 */
#include "database/ProjectionEvents.h"

#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>
#include <gtest/gtest.h>

#include "PrintTopics.h"

namespace asio = boost::asio;
using namespace storvane::database;
using Topic = ProjectionTopic;

namespace {

using Change = std::optional<ProjectionTopicSet>;

// One subscriber's wait, run on the test's io_context.
class PendingWait {
  public:
    // co_spawn only queues the coroutine, so the wait does not begin until the context is polled.
    // The default slot belongs to no signal, which leaves the wait without a way to be cancelled.
    PendingWait(asio::io_context& io, ProjectionChangeReceiver& receiver, asio::cancellation_slot slot = {})
        : result_(asio::co_spawn(io, wait_for_projection_change(receiver),
                                 asio::bind_cancellation_slot(slot, asio::use_future))) {}

    bool ready() const { return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }
    // May be called once, as it empties the future. Before ready() is true it would block the very
    // thread that has to poll the context.
    Change get() { return result_.get(); }

  private:
    std::future<Change> result_;
};

class ProjectionChanges : public ::testing::Test {
  protected:
    // Runs what is ready on the io_context without waiting for more.
    void settle() {
        // Once poll() runs out of work the context counts as stopped, and it would run nothing
        // more without this restart.
        io.restart();
        io.poll();
    }

    // One wait that must complete with what is pending already.
    Change wait_now(ProjectionChangeReceiver& receiver) {
        PendingWait wait(io, receiver);
        settle();
        EXPECT_TRUE(wait.ready()) << "the wait did not complete at once";
        // An unfinished wait would hang in get(), so the failure recorded above is paired with an
        // empty result instead.
        return wait.ready() ? wait.get() : Change{};
    }

    // A wait that must stay pending through every publication but the last,
    // and complete with the last one.
    Change wait_through(ProjectionChangeReceiver& receiver,
                        std::initializer_list<ProjectionTopicSet> publications) {
        PendingWait wait(io, receiver);
        for (auto topics : publications) {
            // The first pass starts the wait before anything is published; later passes let a
            // wrong wake-up by the previous publication show before the next one goes out.
            settle();
            EXPECT_FALSE(wait.ready()) << "the wait completed too early";
            publish_projection_change(*events, topics);
        }
        settle();
        EXPECT_TRUE(wait.ready()) << "the wait did not complete";
        return wait.ready() ? wait.get() : Change{};
    }

    asio::io_context io;
    // Optional so that a test can destroy the registry while its subscribers live on.
    std::optional<ProjectionEvents> events{std::in_place};
};

TEST_F(ProjectionChanges, ASubscriberReceivesTheTopicsItsFilterAccepts) {
    auto receiver = subscribe_projection_changes(
        *events, {Topic::ConversationMembers, Topic::Stores, Topic::ProductCategories});
    publish_projection_change(*events, {Topic::Conversations, Topic::ConversationMembers});
    EXPECT_EQ(wait_now(receiver), (ProjectionTopicSet{Topic::ConversationMembers}));
}

TEST_F(ProjectionChanges, UnreadChangesCoalesceIntoTheLatest) {
    auto receiver = subscribe_projection_changes(*events, {Topic::CurrentUser, Topic::Bills});
    publish_projection_change(*events, {Topic::CurrentUser});
    // Replaces the unread CurrentUser change instead of merging with it, so the wait gives Bills
    // alone.
    publish_projection_change(*events, {Topic::Bills});
    EXPECT_EQ(wait_now(receiver), (ProjectionTopicSet{Topic::Bills}));

    // The read above consumed the change, so this wait stays pending until a new publication.
    // Stores is outside the filter and is cut from the result.
    EXPECT_EQ(wait_through(receiver, {{Topic::CurrentUser, Topic::Stores}}),
              (ProjectionTopicSet{Topic::CurrentUser}));
}

TEST_F(ProjectionChanges, ARejectedPublicationLeavesAnUnreadChangeInPlace) {
    auto receiver = subscribe_projection_changes(*events, {Topic::Notifications});
    publish_projection_change(*events, {Topic::Notifications});
    publish_projection_change(*events, {Topic::Stores});
    EXPECT_EQ(wait_now(receiver), (ProjectionTopicSet{Topic::Notifications}));
}

TEST_F(ProjectionChanges, ALaterSubscriberWaitsForTheNextPublication) {
    publish_projection_change(*events, {Topic::Conversations});
    auto receiver = subscribe_projection_changes(*events, {Topic::Conversations});

    // Neither the Conversations change from before the subscription nor Messages, which the filter
    // rejects, may complete this wait.
    EXPECT_EQ(wait_through(receiver, {{Topic::Messages}, {Topic::Conversations, Topic::SubOrders}}),
              (ProjectionTopicSet{Topic::Conversations}));
}

TEST_F(ProjectionChanges, ADroppedSubscriberIsRemovedAtTheNextPublication) {
    auto kept = subscribe_projection_changes(*events, {Topic::Stores});
    { auto dropped = subscribe_projection_changes(*events, {Topic::Stores}); }
    // Destroying a receiver does not take its entry out of the registry, so both are still counted
    // here.
    EXPECT_EQ(events->subscriber_count(), 2u);

    // The empty set reaches nobody but still removes the entry.
    publish_projection_change(*events, {});
    EXPECT_EQ(events->subscriber_count(), 1u);

    EXPECT_EQ(wait_through(kept, {{Topic::Stores}}), (ProjectionTopicSet{Topic::Stores}));
}

TEST_F(ProjectionChanges, WhenTheRegistryGoesAnUnreadChangeIsDeliveredThenNothing) {
    auto unread = subscribe_projection_changes(*events, {Topic::Bills});
    auto waiting = subscribe_projection_changes(*events, {Topic::Stores});
    publish_projection_change(*events, {Topic::Bills});
    PendingWait pending(io, waiting);
    settle();
    EXPECT_FALSE(pending.ready());

    events.reset();
    settle();
    ASSERT_TRUE(pending.ready());
    EXPECT_EQ(pending.get(), std::nullopt);
    // The change left unread before the registry went is still handed out once; only the wait
    // after it reports the end.
    EXPECT_EQ(wait_now(unread), (ProjectionTopicSet{Topic::Bills}));
    EXPECT_EQ(wait_now(unread), std::nullopt);
}

TEST_F(ProjectionChanges, ACancelledWaitEndsWithoutAChangeAndTheSubscriptionGoesOn) {
    auto receiver = subscribe_projection_changes(*events, {Topic::SupplierProducts});
    asio::cancellation_signal cancel;
    PendingWait wait(io, receiver, cancel.slot());
    settle();
    EXPECT_FALSE(wait.ready());

    // Coroutines started by co_spawn react to terminal cancellation by default. The wait must turn
    // it into nullopt, since an escaping exception would be rethrown by get().
    cancel.emit(asio::cancellation_type::terminal);
    settle();
    ASSERT_TRUE(wait.ready());
    EXPECT_EQ(wait.get(), std::nullopt);

    publish_projection_change(*events, {Topic::SupplierProducts});
    EXPECT_EQ(wait_now(receiver), (ProjectionTopicSet{Topic::SupplierProducts}));
}

// Publications from other threads wake a waiter, which resumes on its own
// executor; the last publication is always seen.
TEST_F(ProjectionChanges, PublicationsFromOtherThreadsResumeTheWaiterOnItsExecutor) {
    auto receiver = subscribe_projection_changes(*events, {Topic::Messages, Topic::SubOrders});
    auto const io_thread = std::this_thread::get_id();
    bool always_on_io_thread = true;
    int changes = 0;

    auto reader = [&]() -> asio::awaitable<void> {
        for (;;) {
            auto change = co_await wait_for_projection_change(receiver);
            always_on_io_thread = always_on_io_thread && std::this_thread::get_id() == io_thread;
            // SubOrders marks the end of the stream; without this return the reader would wait
            // forever and io.run() would not come back.
            if (!change || change->contains(Topic::SubOrders)) co_return;
            ++changes;
        }
    };
    auto done = asio::co_spawn(io, reader, asio::use_future);

    std::vector<std::thread> publishers;
    for (int p = 0; p < 4; ++p)
        publishers.emplace_back([this] {
            for (int k = 0; k < 500; ++k)
                publish_projection_change(*events, {Topic::Messages});
        });
    std::thread last([&] {
        for (auto& publisher : publishers)
            publisher.join();
        // Sent only after all publishers have been joined, so no later Messages change can replace
        // it while it is unread.
        publish_projection_change(*events, {Topic::SubOrders});
    });
    io.run();
    last.join();
    done.get();
    EXPECT_TRUE(always_on_io_thread);
    // Four threads publish 500 times each, so the reader can count at most 2000 changes.
    // Coalescing may lower the count by any amount, hence no lower bound.
    EXPECT_LE(changes, 2000);
}

} // namespace
