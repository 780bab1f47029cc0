#pragma once

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

namespace storvane::mcp {

// The coroutines of one server: each runs on a strand of its own, and all of
// them can be cancelled at once and awaited until the last one has ended, so
// that stopping leaves nothing running behind. Safe to use from any thread.
class TaskGroup {
  public:
    explicit TaskGroup(boost::asio::any_io_executor io);
    TaskGroup(TaskGroup const&) = delete;
    TaskGroup& operator=(TaskGroup const&) = delete;
    // Cancels what still runs; await `drained` first for an orderly end.
    ~TaskGroup();

    // Starts `task` on a new strand, or on `strand` (whose I/O objects it
    // uses; when that is the caller's own strand, the task runs at once
    // until it first waits). After `cancel_all` nothing more starts and it
    // is false. An exception that ends a task ends only that task.
    bool spawn(boost::asio::awaitable<void> task);
    bool spawn(boost::asio::any_io_executor strand, boost::asio::awaitable<void> task);

    // Cancels every running task (terminal cancellation, delivered on the
    // task's strand) and closes the group.
    void cancel_all();

    // Completes once the group is closed and its last task has ended; the
    // caller resumes on its own executor.
    boost::asio::awaitable<void> drained();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace storvane::mcp
