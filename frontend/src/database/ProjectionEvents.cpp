#include "database/ProjectionEvents.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace asio = boost::asio;

namespace storvane::database {

namespace detail {

// Resumes a waiting receiver on its own executor; calling it only posts, so
// it may be called under a lock and from any thread.
using ChangeResumption = std::move_only_function<void(std::optional<ProjectionTopicSet>)>;

// One subscriber's watch channel: the latest value, a version that every send
// advances, the version the receiver has seen, and at most one waiter.
struct ProjectionWatch {
    std::mutex mutex;
    ProjectionTopicSet value;
    std::uint64_t version = 0;
    std::uint64_t seen = 0;
    bool sender_alive = true;
    bool receiver_alive = true;
    ChangeResumption waiter;

    void resume_waiter(std::optional<ProjectionTopicSet> change) {
        if (waiter) std::exchange(waiter, nullptr)(change);
    }

    // Replaces the value unless the receiver is gone; false when it is gone,
    // and the channel is closed then.
    bool deliver(ProjectionTopicSet accepted) {
        std::lock_guard lock(mutex);
        if (!receiver_alive) {
            sender_alive = false;
            return false;
        }
        if (accepted.empty()) return true;
        value = accepted;
        ++version;
        if (waiter) {
            seen = version;
            resume_waiter(value);
        }
        return true;
    }

    void close() {
        std::lock_guard lock(mutex);
        sender_alive = false;
        resume_waiter(std::nullopt);
    }

    void cancel_wait() {
        std::lock_guard lock(mutex);
        resume_waiter(std::nullopt);
    }

    void drop_receiver() {
        std::lock_guard lock(mutex);
        receiver_alive = false;
        resume_waiter(std::nullopt);
    }
};

struct ProjectionRegistry {
    struct Entry {
        ProjectionTopicSet filter;
        std::shared_ptr<ProjectionWatch> watch;
    };

    std::mutex mutex;
    std::vector<Entry> entries;

    ~ProjectionRegistry() {
        for (auto& entry : entries)
            entry.watch->close();
    }
};

namespace {

template <class Handler> void start_wait(std::shared_ptr<ProjectionWatch> const& watch, Handler handler) {
    // The pending wait counts as work of the caller's executor, like a timer.
    auto executor =
        asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
    auto slot = asio::get_associated_cancellation_slot(handler);
    ChangeResumption resume = [handler = std::move(handler),
                               executor](std::optional<ProjectionTopicSet> change) mutable {
        asio::post(executor, [handler = std::move(handler), change]() mutable {
            asio::get_associated_cancellation_slot(handler).clear();
            std::move(handler)(change);
        });
    };

    std::lock_guard lock(watch->mutex);
    if (watch->version != watch->seen) {
        watch->seen = watch->version;
        resume(watch->value);
        return;
    }
    if (!watch->sender_alive) {
        resume(std::nullopt);
        return;
    }
    if (slot.is_connected())
        slot.assign([weak = std::weak_ptr<ProjectionWatch>(watch)](asio::cancellation_type) {
            if (auto watch = weak.lock()) watch->cancel_wait();
        });
    watch->waiter = std::move(resume);
}

} // namespace

} // namespace detail

ProjectionEvents::ProjectionEvents() : registry_(std::make_shared<detail::ProjectionRegistry>()) {}

std::size_t ProjectionEvents::subscriber_count() const {
    std::lock_guard lock(registry_->mutex);
    return registry_->entries.size();
}

ProjectionChangeReceiver& ProjectionChangeReceiver::operator=(ProjectionChangeReceiver&& other) noexcept {
    if (this != &other) {
        end();
        watch_ = std::move(other.watch_);
    }
    return *this;
}

ProjectionChangeReceiver::~ProjectionChangeReceiver() {
    end();
}

void ProjectionChangeReceiver::end() noexcept {
    if (watch_) std::exchange(watch_, nullptr)->drop_receiver();
}

ProjectionChangeReceiver subscribe_projection_changes(ProjectionEvents const& events,
                                                      ProjectionTopicSet filter) {
    auto watch = std::make_shared<detail::ProjectionWatch>();
    auto& registry = *events.registry_;
    std::lock_guard lock(registry.mutex);
    registry.entries.push_back({filter, watch});
    return ProjectionChangeReceiver(std::move(watch));
}

void publish_projection_change(ProjectionEvents const& events, ProjectionTopicSet topics) {
    auto& registry = *events.registry_;
    std::lock_guard lock(registry.mutex);
    auto& entries = registry.entries;
    std::size_t kept = 0;
    for (auto& entry : entries) {
        if (!entry.watch->deliver(topics & entry.filter)) continue;
        if (&entries[kept] != &entry) entries[kept] = std::move(entry);
        ++kept;
    }
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(kept), entries.end());
}

asio::awaitable<std::optional<ProjectionTopicSet>>
wait_for_projection_change(ProjectionChangeReceiver& receiver) {
    auto watch = receiver.watch_;
    if (!watch) co_return std::nullopt;
    auto initiation = [watch](auto handler) { detail::start_wait(watch, std::move(handler)); };
    co_return co_await asio::async_initiate<asio::use_awaitable_t<> const,
                                            void(std::optional<ProjectionTopicSet>)>(std::move(initiation),
                                                                                     asio::use_awaitable);
}

} // namespace storvane::database
