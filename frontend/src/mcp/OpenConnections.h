#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace storvane::mcp {

// The open connections of one server, up to a bound that keeps the
// program's descriptors for its own work. A connection that waits for its
// next request may be closed to make room: at the bound, a new connection
// takes the place of the one that has waited longest, so that a local
// program holding connections open cannot lock the agents out. One that is
// answering keeps its place. Safe to use from any thread.
class OpenConnections {
  public:
    explicit OpenConnections(std::size_t bound);
    OpenConnections(OpenConnections const&) = delete;
    OpenConnections& operator=(OpenConnections const&) = delete;

    // The place of one connection for as long as it lives, which it leaves
    // when it goes.
    class Place {
      public:
        Place(Place const&) = delete;
        Place& operator=(Place const&) = delete;
        ~Place();

        // From now on the connection waits for its next request.
        void waiting();
        // A request has come: false when the connection was chosen to make
        // room meanwhile (its closing is on its way), and it must answer
        // nothing more.
        bool answering();

      private:
        friend class OpenConnections;
        Place(OpenConnections& owner, std::function<void()> close)
            : owner_(owner), close_(std::move(close)) {}

        OpenConnections& owner_;
        std::function<void()> const close_;
        std::list<Place*>::iterator waiting_at_;
        bool waiting_ = false;
        bool closing_ = false;
    };

    // A place for a connection just accepted, waiting for its first
    // request; at the bound, the longest waiting connection is given its
    // `close` (called once, under no lock of this class's). None when the
    // bound is reached and every connection is answering: the new one is
    // to be closed at once.
    std::unique_ptr<Place> admit(std::function<void()> close);

  private:
    std::size_t const bound_;
    std::mutex mutex_;
    std::size_t open_ = 0;
    std::size_t closing_ = 0;
    // The waiting connections, the longest waiting first.
    std::list<Place*> waiting_;
};

} // namespace storvane::mcp
