#pragma once

#include <memory>

#include <boost/asio/awaitable.hpp>

#include "auth/AccountWork.h"
#include "auth/AuthAction.h"
#include "auth/AuthState.h"
#include "auth/SessionRequests.h"
#include "auth/TokenVault.h"
#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "toast/ToastSink.h"
#include "ui/ActionChannel.h"
#include "ui/Signal.h"

namespace storvane::auth {

// What the session task needs of the program: the service's sign-in
// endpoints and the protection of the stored token.
struct SessionSettings {
    SessionEndpoints endpoints;
    TokenVault vault;
};

// The shared handles the task takes from the component tree, and its settings.
struct SessionServices {
    database::Database database;
    database::ProjectionEvents events;
    std::shared_ptr<toast::ToastSink> toasts;
    SessionSettings settings;
    // What the workspace runs for the account; a sign-out waits for it.
    AccountWork work;
};

// The session task: carries out the actions one at a time, in the order
// sent, until the queue ends. The only writer of `auth_state` and of the
// table local_session. Runs as a task of the UI thread (it writes the
// signal); its requests and database work run elsewhere and resume it.
//
// Each action sets `busy` while it runs; a Restore also ends `restoring`.
// A sign-out of a session sets `signing_out`, which takes the workspace
// away, and waits until `work` is idle before it clears the account's data;
// it ends with no session and `signing_out` cleared in one write, and only
// then tells the service, on the I/O threads and without waiting for it.
// After a committed change of account (sign-in, registration, sign-out) it
// publishes the topics {0, 1, 5} before the session changes; once `busy`
// is cleared, it empties the database's write-ahead log of the previous
// account's rows before it takes the next action.
boost::asio::awaitable<void> run_auth_session(ui::Actions<AuthAction> actions,
                                              ui::Signal<AuthState> auth_state, SessionServices services);

// One action of the task, from setting `busy` to clearing it and emptying
// the log after a change of account.
boost::asio::awaitable<void> run_auth_action(AuthAction action, ui::Signal<AuthState> const& auth_state,
                                             SessionServices const& services);

} // namespace storvane::auth
