#pragma once

#include <memory>
#include <optional>

#include <boost/asio/awaitable.hpp>

#include "database/Database.h"
#include "database/ProjectionEvents.h"
#include "database/StoreQueries.h"
#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"
#include "ui/Signal.h"

// What every role shell (merchant, provider, supplier, administrator) keeps
// alike: the signed-in user's local profile and the first synchronisation.
namespace storvane::workspace {

// The signed-in user as the local tables hold them (role and profile).
using CurrentUser = database::LocalUser;

struct WorkspaceShellState {
    // None until the inbox has described the user.
    ui::Signal<std::optional<CurrentUser>> current_user;
    // True until the first read of the profile has ended, however it ended.
    ui::Signal<bool> profile_loading;

    friend bool operator==(WorkspaceShellState const&, WorkspaceShellState const&) = default;
};

// A hook: the shell's two signals, made on its first render (no profile,
// loading).
WorkspaceShellState init_workspace_shell_hook();

// Reads the profile into `state`, then again after every change of the
// current user, until the subscription ends. A failed first read is toasted
// "Unable to read the local user profile: ", a failed later one "Unable to
// refresh the local user profile: ", each with the error; the profile shown
// stays as it was.
boost::asio::awaitable<void> run_profile_loader(WorkspaceShellState state, database::Database database,
                                                std::shared_ptr<toast::ToastSink> toasts,
                                                database::ProjectionChangeReceiver changes);

// The shell hook every role shell calls among its first hooks:
// init_workspace_shell_hook, and run_profile_loader started as a task of
// the shell, subscribed to the current user's changes.
//
//   auto shell = workspace::use_workspace_shell();
//   ... component<WorkspaceAccountFooter>({.profile = profile_of(shell.current_user.get()), ...})
WorkspaceShellState use_workspace_shell();

// The real-time hook every role shell calls once it provides its client:
// `synchronizing` (true at first) and the inbox loop, run as a task of the
// shell, which clears the flag once its first synchronisation pass has
// ended, successfully or not. The loop toasts its own failures.
ui::Signal<bool> use_realtime_inbox(messaging::MessageClient client);

} // namespace storvane::workspace
