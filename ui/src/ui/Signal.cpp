#include "ui/Signal.h"

#include <algorithm>

#include "ui/Mounted.h"
#include "ui/RenderScope.h"
#include "ui/Runtime.h"

namespace storvane::ui::detail {

void SignalCore::track() {
    Instance* instance = rendering_instance();
    if (!instance) return;
    auto const& link = instance->link;
    // A component that reads the same signal twice in one render is
    // subscribed once.
    if (!subscribers_.empty() && subscribers_.back().link == link && subscribers_.back().stamp == link->stamp)
        return;
    subscribers_.push_back({link, link->stamp});
    if (subscribers_.size() >= prune_at_) {
        prune();
        prune_at_ = std::max<std::size_t>(8, subscribers_.size() * 2);
    }
}

void SignalCore::notify() {
    prune();
    for (auto const& subscriber : subscribers_)
        subscriber.link->instance->runtime->mark_dirty(*subscriber.link->instance);
}

// Drops the subscriptions of unmounted components and of earlier renders:
// a component is subscribed to what its last render read.
void SignalCore::prune() {
    std::erase_if(subscribers_, [](Subscriber const& s) {
        return s.link->instance == nullptr || s.link->stamp != s.stamp;
    });
}

} // namespace storvane::ui::detail
