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
        if (open_ - closing_ >= bound_ && open_ > closing_) {
            auto* oldest = make_room();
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

OpenConnections::Place* OpenConnections::make_room() const {
    if (!fresh_.empty()) return fresh_.front();
    // The busiest for the time it has been open: a flood's connections are,
    // an agent's are not, however long it has been there. The time counts
    // a second more, so that a new agent's first few requests do not make
    // it look busy.
    auto const now = std::chrono::steady_clock::now();
    auto const rate_above = [now](Place const& one, Place const& other) {
        auto const open_for = [now](Place const& place) {
            return std::chrono::duration<double>(now - place.opened_).count() + 1.0;
        };
        return static_cast<double>(one.answered_) * open_for(other) >
               static_cast<double>(other.answered_) * open_for(one);
    };
    Place* busiest = nullptr;
    for (auto const* list : {&waiting_, &answering_})
        for (auto* each : *list)
            if (!busiest || rate_above(*each, *busiest)) busiest = each;
    return busiest;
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
    ++answered_;
    unlist();
    list_ = &owner_.answering_;
    at_ = owner_.answering_.insert(owner_.answering_.end(), this);
    return true;
}

} // namespace storvane::mcp
