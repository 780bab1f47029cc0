#include "mcp/OpenConnections.h"

namespace storvane::mcp {

OpenConnections::OpenConnections(std::size_t bound) : bound_(bound) {}

std::unique_ptr<OpenConnections::Place> OpenConnections::admit(std::function<void()> close) {
    std::function<void()> close_oldest;
    std::unique_ptr<Place> place;
    {
        std::lock_guard lock(mutex_);
        // Connections on their way out no longer count: their closing is
        // only waiting for its turn on their strands.
        if (open_ - closing_ >= bound_) {
            if (waiting_.empty()) return nullptr;
            auto* oldest = waiting_.front();
            waiting_.pop_front();
            oldest->waiting_ = false;
            oldest->closing_ = true;
            ++closing_;
            close_oldest = oldest->close_;
        }
        place.reset(new Place(*this, std::move(close)));
        ++open_;
        place->waiting_at_ = waiting_.insert(waiting_.end(), place.get());
        place->waiting_ = true;
    }
    if (close_oldest) close_oldest();
    return place;
}

OpenConnections::Place::~Place() {
    std::lock_guard lock(owner_.mutex_);
    if (waiting_) owner_.waiting_.erase(waiting_at_);
    if (closing_) --owner_.closing_;
    --owner_.open_;
}

void OpenConnections::Place::waiting() {
    std::lock_guard lock(owner_.mutex_);
    if (waiting_ || closing_) return;
    waiting_at_ = owner_.waiting_.insert(owner_.waiting_.end(), this);
    waiting_ = true;
}

bool OpenConnections::Place::answering() {
    std::lock_guard lock(owner_.mutex_);
    if (closing_) return false;
    if (waiting_) owner_.waiting_.erase(waiting_at_);
    waiting_ = false;
    return true;
}

} // namespace storvane::mcp
