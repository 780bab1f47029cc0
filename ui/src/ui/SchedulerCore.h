#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/execution_context.hpp>

#include "ui/TaskControl.h"

namespace storvane::ui {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Work = std::move_only_function<void()>;

// Real time for the desktop; a clock that moves only when told to for tests.
enum class ClockKind { real, manual };

namespace detail {

// The queue behind the UI executor. Work may be posted from any thread; it
// runs, and timers fire, only on the thread that calls run_ready (the UI
// thread). Executors hold it by shared pointer, so a completion that arrives
// after the scheduler is gone finds a closed queue instead of freed memory.
class SchedulerCore : public boost::asio::execution_context {
  public:
    explicit SchedulerCore(ClockKind clock);

    // Any thread. Work of a task that is no longer alive is destroyed on the
    // UI thread without running. After close() the work is destroyed at once.
    void post(std::shared_ptr<TaskLife> task, Work work);

    std::size_t run_ready(std::size_t limit);
    bool has_ready() const;
    bool wait_for_post(Clock::duration timeout);
    void set_waker(std::function<void()> waker);

    TimePoint now() const;
    void advance(Clock::duration by);

    // Timers, UI thread only. `fire(false)` runs when the deadline is reached,
    // `fire(true)` when the timer is cancelled first.
    using TimerKey = std::pair<TimePoint, std::uint64_t>;
    TimerKey add_timer(TimePoint deadline, std::move_only_function<void(bool cancelled)> fire);
    void cancel_timer(TimerKey key);
    std::optional<TimePoint> next_deadline() const;

    // Destroys every queued work item and timer, and refuses later posts.
    void close();

  private:
    struct Item {
        std::shared_ptr<TaskLife> task;
        Work work;
    };

    bool fire_due_timers();

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Item> queue_;
    std::function<void()> waker_;
    bool closed_ = false;

    ClockKind clock_;
    TimePoint manual_now_;
    std::uint64_t next_timer_ = 1;
    std::map<TimerKey, std::move_only_function<void(bool)>> timers_;
};

} // namespace detail
} // namespace storvane::ui
