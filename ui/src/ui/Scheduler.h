#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "ui/Executor.h"
#include "ui/SchedulerCore.h"

namespace storvane::ui {

// The UI thread's queue of work: component tasks, renders, timers and the
// completions of work done elsewhere all come back here and run only where
// run_ready is called.
//
// Joining a host's loop: the desktop host runs the GLib main loop on the
// main thread and attaches a GSource whose prepare step reports ready when
// has_ready() and otherwise asks to be woken by next_deadline(); its dispatch
// calls run_ready(). set_waker(g_main_context_wakeup) lets posts from the I/O
// threads and the pool wake the loop. Tests use the manual clock and drive
// everything to quiescence themselves (MemoryHost).
class Scheduler {
  public:
    explicit Scheduler(ClockKind clock = ClockKind::real);
    ~Scheduler();
    Scheduler(Scheduler const&) = delete;
    Scheduler& operator=(Scheduler const&) = delete;

    // Untied to any task: its work always runs.
    Executor executor() const { return Executor(core_); }
    // Tied to one task's switch.
    Executor executor(std::shared_ptr<TaskLife> life) const { return Executor(core_, std::move(life)); }

    // UI thread. Runs queued work and due timers, including what they queue in
    // turn, until none is left or `limit` items ran; returns how many ran.
    std::size_t run_ready(std::size_t limit = std::numeric_limits<std::size_t>::max());
    bool has_ready() const;
    std::optional<TimePoint> next_deadline() const;
    TimePoint now() const;
    // Manual clock only: moves time on; due timers fire at the next run_ready.
    void advance(Clock::duration by);

    // Called on the posting thread whenever a post finds the queue empty.
    void set_waker(std::function<void()> waker);
    // Blocks until something is posted or the time-out passes.
    bool wait_for_post(Clock::duration timeout);

    detail::SchedulerCore& core() const { return *core_; }

  private:
    std::shared_ptr<detail::SchedulerCore> core_;
};

} // namespace storvane::ui
