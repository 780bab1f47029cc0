/*
 * Forwards its calls to a shared core, which holds the queue, the timers and the clock.
 */
#include "ui/Scheduler.h"

namespace storvane::ui {

Scheduler::Scheduler(ClockKind clock) : core_(std::make_shared<detail::SchedulerCore>(clock)) {}

Scheduler::~Scheduler() {
    // Executors may still share the core, so dropping this pointer alone might not empty it;
    // closing destroys the queued work and timers now.
    core_->close();
}

std::size_t Scheduler::run_ready(std::size_t limit) {
    return core_->run_ready(limit);
}

bool Scheduler::has_ready() const {
    return core_->has_ready();
}

std::optional<TimePoint> Scheduler::next_deadline() const {
    return core_->next_deadline();
}

TimePoint Scheduler::now() const {
    return core_->now();
}

void Scheduler::advance(Clock::duration by) {
    core_->advance(by);
}

void Scheduler::set_waker(std::function<void()> waker) {
    core_->set_waker(std::move(waker));
}

bool Scheduler::wait_for_post(Clock::duration timeout) {
    return core_->wait_for_post(timeout);
}

} // namespace storvane::ui
