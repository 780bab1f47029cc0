#include "ui/Tasks.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include <boost/asio/co_spawn.hpp>

#include "ui/Executor.h"

namespace storvane::ui {

namespace asio = boost::asio;

namespace detail {

namespace {

asio::awaitable<void> run_task(TaskBody body) {
    auto work = body();
    co_await std::move(work);
}

void report_failure(std::exception_ptr failure) {
    if (!failure) return;
    try {
        std::rethrow_exception(failure);
    } catch (std::exception const& e) {
        std::fprintf(stderr, "storvane ui: a task ended with an exception: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "storvane ui: a task ended with an exception\n");
    }
}

// The completion of a task, which also carries its cancellation slot. It
// names no executor, so co_spawn emits a cancellation directly (on the UI
// thread, where owners cancel) and keeps no executor inside the signal: an
// executor there would hold the task's switch and, through it, the signal
// itself. The handler holds the signal for as long as the task's frame
// lives, and releases it only when it runs, after the frame is gone.
class TaskCompletion {
  public:
    using cancellation_slot_type = asio::cancellation_slot;

    TaskCompletion(std::weak_ptr<TaskSetState> set, std::shared_ptr<TaskControl> control)
        : set_(std::move(set)), control_(std::move(control)) {}

    cancellation_slot_type get_cancellation_slot() const noexcept { return control_->cancel.slot(); }

    void operator()(std::exception_ptr failure) {
        report_failure(failure);
        if (auto set = set_.lock()) std::erase(set->tasks, control_);
    }

  private:
    std::weak_ptr<TaskSetState> set_;
    std::shared_ptr<TaskControl> control_;
};

} // namespace

bool start_task(std::weak_ptr<TaskSetState> const& weak, TaskBody body) {
    auto set = weak.lock();
    if (!set || set->closed) return false;
    auto control = std::make_shared<TaskControl>();
    set->tasks.push_back(control);
    Executor executor(set->core, control->life);
    asio::co_spawn(executor, run_task(std::move(body)), TaskCompletion(weak, std::move(control)));
    return true;
}

} // namespace detail

TaskSet::TaskSet(std::shared_ptr<detail::SchedulerCore> core)
    : state_(std::make_shared<detail::TaskSetState>(std::move(core))) {}

TaskSet::~TaskSet() {
    cancel_all();
}

void TaskSet::cancel_all() {
    state_->closed = true;
    auto tasks = state_->tasks;
    for (auto const& task : tasks) {
        task->life->alive = false;
        task->cancel.emit(asio::cancellation_type::terminal);
    }
}

} // namespace storvane::ui
