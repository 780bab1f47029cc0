#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "database/ProjectionTopic.h"

namespace storvane::database {

namespace detail {
struct ProjectionRegistry;
struct ProjectionWatch;
} // namespace detail

class ProjectionChangeReceiver;

// The registry through which writers announce, after their commit, which
// kinds of projected data changed, and through which pages wait for the
// kinds they show. A shared handle: copies share one registry. Safe to use
// from any thread.
//
// Each subscriber has a filter and a watch channel that holds the latest
// accepted topics: a change that a subscriber has not read yet is replaced
// by the next one it accepts, so a slow reader sees one pending change.
class ProjectionEvents {
  public:
    ProjectionEvents();
    // Copy-only: a moved-from handle would have no registry.
    ProjectionEvents(ProjectionEvents const&) = default;
    ProjectionEvents& operator=(ProjectionEvents const&) = default;

    // Entries in the list, including those whose receiver is gone and that
    // the next publication will remove.
    std::size_t subscriber_count() const;

  private:
    friend ProjectionChangeReceiver subscribe_projection_changes(ProjectionEvents const&, ProjectionTopicSet);
    friend void publish_projection_change(ProjectionEvents const&, ProjectionTopicSet);

    std::shared_ptr<detail::ProjectionRegistry> registry_;
};

// The receiving side of one subscription; destroying it ends the
// subscription, which the registry notices at its next publication.
class ProjectionChangeReceiver {
  public:
    ProjectionChangeReceiver(ProjectionChangeReceiver&& other) noexcept = default;
    ProjectionChangeReceiver& operator=(ProjectionChangeReceiver&& other) noexcept;
    ~ProjectionChangeReceiver();

  private:
    friend ProjectionChangeReceiver subscribe_projection_changes(ProjectionEvents const&, ProjectionTopicSet);
    friend boost::asio::awaitable<std::optional<ProjectionTopicSet>>
    wait_for_projection_change(ProjectionChangeReceiver&);

    explicit ProjectionChangeReceiver(std::shared_ptr<detail::ProjectionWatch> watch)
        : watch_(std::move(watch)) {}
    void end() noexcept;

    std::shared_ptr<detail::ProjectionWatch> watch_;
};

// Adds a subscriber that accepts the topics of `filter`. Subscribe before
// the first read of the tables, so that a change between the two is not lost.
ProjectionChangeReceiver subscribe_projection_changes(ProjectionEvents const& events,
                                                      ProjectionTopicSet filter);

// Sends to every live subscriber the topics its filter accepts, if any, and
// removes the subscribers whose receiver is gone. Publishing the empty set
// only removes.
void publish_projection_change(ProjectionEvents const& events, ProjectionTopicSet topics);

// Completes with the latest accepted topics as soon as a publication arrived
// since the previous completed wait (at once when one is pending). Completes
// with no set when no change will come any more: the registry is gone and
// the last change was read, or the wait was cancelled. Resumes on the
// caller's executor.
boost::asio::awaitable<std::optional<ProjectionTopicSet>>
wait_for_projection_change(ProjectionChangeReceiver& receiver);

} // namespace storvane::database
