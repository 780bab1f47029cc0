#pragma once

#include <memory>

#include <boost/asio/awaitable.hpp>

namespace storvane::auth {

// What still runs for the signed-in account outside the session task: the
// workspace's synchronisation passes, its real-time loop and its agent
// server. Each piece holds a lease for as long as it runs; a sign-out
// removes the workspace and waits until the last lease is gone before it
// clears the account's local data, so that nothing of the account can be
// written after the clear. A shared handle; safe to use from any thread.
class AccountWork {
  public:
    AccountWork();

    // A lease for work that starts now; the work counts as running until
    // every copy is gone.
    std::shared_ptr<void> lease() const;

    // Completes once no lease is held any more (at once when none is), on
    // the caller's executor. One waiter at a time: the session task.
    boost::asio::awaitable<void> wait_until_idle() const;

    friend bool operator==(AccountWork const&, AccountWork const&) = default;

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace storvane::auth
