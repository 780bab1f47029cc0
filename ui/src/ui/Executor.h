#pragma once

#include <memory>
#include <utility>

#include <boost/asio/execution/blocking.hpp>
#include <boost/asio/execution/context.hpp>
#include <boost/asio/execution/executor.hpp>

#include "ui/SchedulerCore.h"

namespace storvane::ui {

// The executor of the UI thread, usable wherever Asio takes one (co_spawn,
// post, any_io_executor, the completion of any I/O object). Every task of
// a component gets its own copy bound to the task's switch: once the task is
// dropped, every step of it that is still queued or arrives later (the reply
// of a database call on the pool, a socket read on the I/O threads) is
// destroyed on the UI thread instead of resuming the coroutine.
class Executor {
  public:
    Executor(std::shared_ptr<detail::SchedulerCore> core, std::shared_ptr<TaskLife> task = {}) noexcept
        : core_(std::move(core)), task_(std::move(task)) {}

    boost::asio::execution_context& query(boost::asio::execution::context_t) const noexcept { return *core_; }

    static constexpr boost::asio::execution::blocking_t query(boost::asio::execution::blocking_t) noexcept {
        return boost::asio::execution::blocking.never;
    }

    Executor require(boost::asio::execution::blocking_t::never_t) const noexcept { return *this; }

    template <class F> void execute(F&& f) const { core_->post(task_, Work(std::forward<F>(f))); }

    friend bool operator==(Executor const& a, Executor const& b) noexcept {
        return a.core_ == b.core_ && a.task_ == b.task_;
    }

    detail::SchedulerCore& core() const noexcept { return *core_; }
    std::shared_ptr<detail::SchedulerCore> const& shared_core() const noexcept { return core_; }
    std::shared_ptr<TaskLife> const& task() const noexcept { return task_; }

  private:
    std::shared_ptr<detail::SchedulerCore> core_;
    std::shared_ptr<TaskLife> task_;
};

} // namespace storvane::ui
