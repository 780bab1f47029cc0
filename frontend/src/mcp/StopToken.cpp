/*
 * Copies of a token share one state: cancelling sets its flag once and runs the callbacks in order
 * of registration, and a registration dropped or overwritten takes its callback out again.
 */
#include "mcp/StopToken.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace storvane::mcp {

struct StopToken::State {
    // Held while callbacks run, so that a registration withdrawn on another
    // thread waits until its callback has returned.
    std::recursive_mutex mutex;
    bool cancelled = false;
    std::uint64_t next_id = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};

StopToken::StopToken() : state_(std::make_shared<State>()) {}

void StopToken::cancel() const {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled) return;
    state_->cancelled = true;
    // Run from a local map, so a callback that withdraws another registration cannot upset the
    // loop; one registered meanwhile runs at once, as the flag is already set.
    auto callbacks = std::move(state_->callbacks);
    state_->callbacks.clear();
    for (auto& [id, callback] : callbacks)
        callback();
}

bool StopToken::cancelled() const {
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

StopToken::Registration StopToken::on_cancel(std::function<void()> callback) const {
    std::lock_guard lock(state_->mutex);
    // Checked under the same lock as the insertion, so no cancel can fall between them and miss
    // the callback.
    if (state_->cancelled) {
        callback();
        return {};
    }
    auto const id = state_->next_id++;
    state_->callbacks.emplace(id, std::move(callback));
    return Registration(state_, id);
}

StopToken::Registration& StopToken::Registration::operator=(Registration&& other) noexcept {
    if (this != &other) {
        // Otherwise the callback held so far would stay registered with nothing to remove it.
        withdraw();
        state_ = std::move(other.state_);
        id_ = other.id_;
    }
    return *this;
}

StopToken::Registration::~Registration() {
    withdraw();
}

void StopToken::Registration::withdraw() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->callbacks.erase(id_);
    state_.reset();
}

} // namespace storvane::mcp
