#pragma once

#include <glib.h>

#include "ui/Scheduler.h"

namespace storvane::desktop {

// Joins the UI scheduler to a GLib main context (the GTK thread's): the
// context runs the scheduler's work and due timers between its other events,
// sleeps until the next timer otherwise, and wakes up when another thread
// posts work. Lives on the context's thread, shorter than the scheduler.
class SchedulerSource {
  public:
    explicit SchedulerSource(ui::Scheduler& scheduler, GMainContext* context = nullptr);
    ~SchedulerSource();
    SchedulerSource(SchedulerSource const&) = delete;
    SchedulerSource& operator=(SchedulerSource const&) = delete;

  private:
    ui::Scheduler& scheduler_;
    GMainContext* context_;
    GSource* source_;
};

} // namespace storvane::desktop
