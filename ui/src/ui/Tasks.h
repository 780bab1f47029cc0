#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/cancellation_signal.hpp>

#include "ui/SchedulerCore.h"

namespace storvane::ui {

// A task's body: called once, on the UI thread, when the task starts.
using TaskBody = std::move_only_function<boost::asio::awaitable<void>()>;

namespace detail {

// A running task as its owner sees it: the switch its executor checks, and
// the signal that cancels the operation it waits on.
struct TaskControl {
    std::shared_ptr<TaskLife> life = std::make_shared<TaskLife>();
    boost::asio::cancellation_signal cancel;
};

struct TaskSetState {
    std::shared_ptr<SchedulerCore> core;
    std::vector<std::shared_ptr<TaskControl>> tasks;
    bool closed = false;
};

bool start_task(std::weak_ptr<TaskSetState> const& set, TaskBody body);

} // namespace detail

// A cheap, copyable way to start tasks owned by one component (or host),
// captured by event handlers. A task starts as a fresh step on the UI
// executor, never inside the call. Its callable is kept for the whole life of
// the task, so a coroutine lambda may use its captures after its first
// suspension.
class TaskScope {
  public:
    TaskScope() = default;
    explicit TaskScope(std::weak_ptr<detail::TaskSetState> set) : set_(std::move(set)) {}

    // `body()` must return boost::asio::awaitable<void>. False, and nothing
    // runs, when the owner is gone.
    template <class F>
        requires std::same_as<std::invoke_result_t<F&>, boost::asio::awaitable<void>>
    bool spawn(F body) const {
        return detail::start_task(set_, TaskBody(std::move(body)));
    }

  private:
    std::weak_ptr<detail::TaskSetState> set_;
};

// The tasks of one owner. cancel_all (also on destruction) stops each of them
// at its next suspension: the operation it waits on is cancelled, and its
// coroutine never runs another step; its frame is destroyed on the UI
// thread, so nothing it holds is written afterwards.
class TaskSet {
  public:
    explicit TaskSet(std::shared_ptr<detail::SchedulerCore> core);
    ~TaskSet();
    TaskSet(TaskSet const&) = delete;
    TaskSet& operator=(TaskSet const&) = delete;

    TaskScope scope() const { return TaskScope(state_); }
    void cancel_all();
    std::size_t running() const { return state_->tasks.size(); }

  private:
    std::shared_ptr<detail::TaskSetState> state_;
};

} // namespace storvane::ui
