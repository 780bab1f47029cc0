// The UI scheduler run by a GLib main loop, as the desktop window runs it.

#include "desktop/SchedulerSource.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <boost/asio/post.hpp>
#include <gdk/gdk.h>
#include <gtest/gtest.h>

#include "ui/Sleep.h"
#include "ui/Tasks.h"

using namespace storvane;
using namespace std::chrono_literals;

namespace {

// A loop on its own context, stopped by the test or, failing that, by a
// time-out that fails the test instead of hanging it.
class SchedulerSourceTest : public testing::Test {
  protected:
    SchedulerSourceTest() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}
    ~SchedulerSourceTest() override {
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    void run_loop() {
        GSource* guard = g_timeout_source_new_seconds(10);
        g_source_set_callback(
            guard,
            [](gpointer data) {
                ADD_FAILURE() << "the loop was never stopped";
                g_main_loop_quit(static_cast<GMainLoop*>(data));
                return G_SOURCE_REMOVE;
            },
            loop_, nullptr);
        g_source_attach(guard, context_);
        g_main_loop_run(loop_);
        g_source_destroy(guard);
        g_source_unref(guard);
    }

  public:
    void quit() { g_main_loop_quit(loop_); }

  protected:
    GMainContext* context_;
    GMainLoop* loop_;
    ui::Scheduler scheduler_;
};

TEST_F(SchedulerSourceTest, WorkPostedFromAnotherThreadWakesTheLoopAndRunsOnIt) {
    desktop::SchedulerSource source(scheduler_, context_);
    std::thread::id ran_on;
    std::thread poster([&] {
        std::this_thread::sleep_for(20ms);
        boost::asio::post(scheduler_.executor(), [&] {
            ran_on = std::this_thread::get_id();
            quit();
        });
    });
    run_loop();
    poster.join();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST_F(SchedulerSourceTest, TheLoopSleepsUntilATaskTimerIsDue) {
    desktop::SchedulerSource source(scheduler_, context_);
    ui::TaskSet tasks(scheduler_.executor().shared_core());
    auto started = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration waited{};
    tasks.scope().spawn([&]() -> boost::asio::awaitable<void> {
        co_await ui::sleep_for(60ms);
        waited = std::chrono::steady_clock::now() - started;
        quit();
    });
    run_loop();
    EXPECT_GE(waited, 60ms);
    EXPECT_LT(waited, 5s);
}

TEST_F(SchedulerSourceTest, WorkThatKeepsPostingMoreDoesNotStarveTheLoopsOtherSources) {
    desktop::SchedulerSource source(scheduler_, context_);
    std::atomic<bool> stop = false;
    int steps = 0;
    std::function<void()> step = [&] {
        ++steps;
        if (!stop) boost::asio::post(scheduler_.executor(), step);
    };
    boost::asio::post(scheduler_.executor(), step);
    // GTK's drawing: another source of the same loop at its own priority,
    // here a frame every 5 ms.
    struct Frames {
        SchedulerSourceTest* test;
        int drawn = 0;
    } frames{this};
    GSource* drawing = g_timeout_source_new(5);
    g_source_set_priority(drawing, GDK_PRIORITY_REDRAW);
    g_source_set_callback(
        drawing,
        [](gpointer data) -> gboolean {
            auto* frames = static_cast<Frames*>(data);
            if (++frames->drawn == 5) frames->test->quit();
            return G_SOURCE_CONTINUE;
        },
        &frames, nullptr);
    g_source_attach(drawing, context_);
    run_loop();
    stop = true;
    g_source_destroy(drawing);
    g_source_unref(drawing);
    EXPECT_EQ(frames.drawn, 5);
    EXPECT_GT(steps, 1000) << "the work ran between the frames";
}

} // namespace
