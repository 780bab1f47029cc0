#pragma once

namespace storvane::ui {

// Whether the work of one task may still run. Cleared on the UI thread when
// the task's owner goes; from then on the scheduler destroys the task's work
// instead of running it, so the task never runs another step.
struct TaskLife {
    bool alive = true;
};

} // namespace storvane::ui
