/*
 * Takes work from any thread into a queue under a mutex and runs it on the thread that calls
 * run_ready, which turns to due timers when the queue is empty; what their callbacks post then
 * runs in the same call if the limit allows. Work and timer callbacks run, and the waker is
 * called, with the lock released, because they may post and the mutex is not recursive.
 */
#include "ui/SchedulerCore.h"

namespace storvane::ui::detail {

SchedulerCore::SchedulerCore(ClockKind clock) : clock_(clock), manual_now_(Clock::now()) {}

void SchedulerCore::post(std::shared_ptr<TaskLife> task, Work work) {
    std::function<void()> waker;
    {
        std::unique_lock lock(mutex_);
        if (closed_) {
            lock.unlock();
            work = nullptr;
            return;
        }
        bool was_empty = queue_.empty();
        queue_.push_back({std::move(task), std::move(work)});
        // Three posts in a row onto an empty queue call the waker once: the later two find work
        // already waiting.
        if (was_empty) waker = waker_;
    }
    posted_.notify_all();
    if (waker) waker();
}

std::size_t SchedulerCore::run_ready(std::size_t limit) {
    std::size_t done = 0;
    while (done < limit) {
        Item item;
        {
            std::unique_lock lock(mutex_);
            if (queue_.empty()) {
                lock.unlock();
                if (!fire_due_timers()) break;
                continue;
            }
            item = std::move(queue_.front());
            queue_.pop_front();
        }
        // A dead task's step is destroyed here, on the UI thread, since it
        // may hold the task's frame and the UI objects inside it.
        if (!item.task || item.task->alive) item.work();
        ++done;
    }
    return done;
}

bool SchedulerCore::fire_due_timers() {
    bool fired = false;
    auto now_ = now();
    while (!timers_.empty() && timers_.begin()->first.first <= now_) {
        // Taken out of the map before the call, so the callback can add or cancel timers freely
        // and cannot fire twice.
        auto fire = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        fire(false);
        fired = true;
    }
    return fired;
}

bool SchedulerCore::has_ready() const {
    std::lock_guard lock(mutex_);
    return !queue_.empty() || (!timers_.empty() && timers_.begin()->first.first <= now());
}

bool SchedulerCore::wait_for_post(Clock::duration timeout) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, timeout, [&] { return !queue_.empty() || closed_; });
}

void SchedulerCore::set_waker(std::function<void()> waker) {
    std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
}

TimePoint SchedulerCore::now() const {
    return clock_ == ClockKind::manual ? manual_now_ : Clock::now();
}

void SchedulerCore::advance(Clock::duration by) {
    manual_now_ += by;
}

SchedulerCore::TimerKey SchedulerCore::add_timer(TimePoint deadline,
                                                 std::move_only_function<void(bool)> fire) {
    // The counter keeps keys unique, so two timers with the same deadline both stay in the map and
    // fire in the order they were added.
    TimerKey key{deadline, next_timer_++};
    timers_.emplace(key, std::move(fire));
    return key;
}

void SchedulerCore::cancel_timer(TimerKey key) {
    auto found = timers_.find(key);
    // A timer that has already fired has left the map, so a late cancel does nothing.
    if (found == timers_.end()) return;
    auto fire = std::move(found->second);
    timers_.erase(found);
    fire(true);
}

std::optional<TimePoint> SchedulerCore::next_deadline() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.begin()->first.first;
}

void SchedulerCore::close() {
    // Destroying a work item can post more (an abandoned coroutine posts its
    // own destruction), so drain until nothing is left.
    for (;;) {
        std::deque<Item> items;
        std::map<TimerKey, std::move_only_function<void(bool)>> timers;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty() && timers_.empty()) {
                closed_ = true;
                break;
            }
            // Swapped out under the lock but destroyed at the end of this turn, after its release,
            // so destructors can post. Timers dropped here are never called.
            items.swap(queue_);
            timers.swap(timers_);
        }
    }
    posted_.notify_all();
}

} // namespace storvane::ui::detail
