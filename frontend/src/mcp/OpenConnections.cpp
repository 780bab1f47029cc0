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
        auto* const longest = !fresh_.empty() ? &fresh_ : !waiting_.empty() ? &waiting_ : &answering_;
        if (open_ - closing_ >= bound_ && !longest->empty()) {
            auto* oldest = longest->front();
            oldest->unlist();
            oldest->closing_ = true;
            ++closing_;
            close_oldest = oldest->close_;
        }
        place.reset(new Place(*this, std::move(close)));
        ++open_;
        place->list_ = &fresh_;
        place->at_ = fresh_.insert(fresh_.end(), place.get());
    }
    if (close_oldest) close_oldest();
    return place;
}

void OpenConnections::Place::unlist() {
    if (list_) list_->erase(at_);
    list_ = nullptr;
}

OpenConnections::Place::~Place() {
    std::lock_guard lock(owner_.mutex_);
    unlist();
    if (closing_) --owner_.closing_;
    --owner_.open_;
}

void OpenConnections::Place::waiting() {
    std::lock_guard lock(owner_.mutex_);
    if (list_ == &owner_.waiting_ || list_ == &owner_.fresh_ || closing_) return;
    unlist();
    list_ = &owner_.waiting_;
    at_ = owner_.waiting_.insert(owner_.waiting_.end(), this);
}

bool OpenConnections::Place::answering() {
    std::lock_guard lock(owner_.mutex_);
    if (closing_) return false;
    if (list_ == &owner_.answering_) return true;
    unlist();
    list_ = &owner_.answering_;
    at_ = owner_.answering_.insert(owner_.answering_.end(), this);
    return true;
}

} // namespace storvane::mcp
