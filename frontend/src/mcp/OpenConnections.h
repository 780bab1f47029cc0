#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace storvane::mcp {

// The open connections of one server, up to a bound that keeps the
// program's descriptors for its own work. At the bound a new connection
// always gets in, so that a local program holding connections open cannot
// lock the agents out: it takes the place of the one that has waited
// longest for its first request, else of the one that has been given the
// most requests for the time it has been open (waiting for its next one
// before answering, and longest in that state among equals; an answer under
// way is kept for resuming). A flood's connections are the busiest and the
// newest, so they make room among themselves while an agent's connection
// keeps its place. Safe to use
// from any thread.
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

        // Leaves the list it is in (under the owner's lock).
        void unlist();

        OpenConnections& owner_;
        std::function<void()> const close_;
        // In one of the owner's lists, or in none.
        std::list<Place*>* list_ = nullptr;
        std::list<Place*>::iterator at_;
        bool closing_ = false;
        // The requests it has been given to answer since it was opened.
        std::size_t answered_ = 0;
        std::chrono::steady_clock::time_point const opened_ = std::chrono::steady_clock::now();
    };

    // A place for a connection just accepted, waiting for its first
    // request; at the bound, the connection chosen to make room is given
    // its `close` (called once, under no lock of this class's).
    std::unique_ptr<Place> admit(std::function<void()> close);

  private:
    // The connection to close for a new one (under the lock; one is open
    // that is not closing).
    Place* make_room() const;

    std::size_t const bound_;
    std::mutex mutex_;
    std::size_t open_ = 0;
    std::size_t closing_ = 0;
    // The connections waiting for their first request, those waiting for
    // a later one, and those being answered, the longest in that state
    // first in each.
    std::list<Place*> fresh_;
    std::list<Place*> waiting_;
    std::list<Place*> answering_;
};

} // namespace storvane::mcp
