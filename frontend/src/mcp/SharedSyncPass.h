#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "database/SynchronizationError.h"
#include "messaging/MessageClient.h"

namespace storvane::mcp {

// The synchronisation passes that the tool calls of every session of one
// server ask for. A call that arrives while a pass runs waits for the next
// one, which it shares with every call that arrived meanwhile, so that a
// flood of calls costs two passes at a time instead of one pass each; the
// calls that may wait at once are bounded, and one past the bound is
// refused at once. Copies share the passes; safe to use from any thread.
class SharedSyncPass {
  public:
    static constexpr std::size_t default_waiting_limit = 64;

    explicit SharedSyncPass(messaging::MessageClient client,
                            std::size_t waiting_limit = default_waiting_limit);

    // The outcome of a pass that started after the call; none when the
    // bound of waiting calls was reached, or the waiting was cancelled.
    boost::asio::awaitable<std::optional<database::SyncStatus>> run() const;

    // The calls waiting now, for a pass under way or the next one.
    std::size_t waiting() const;

    // What the copies share, and the rounds running on the I/O threads.
    struct State;

  private:
    std::shared_ptr<State> state_;
};

} // namespace storvane::mcp
