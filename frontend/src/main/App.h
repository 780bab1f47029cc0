#pragma once

#include "main/WorkspaceMounts.h"
#include "ui/Node.h"

namespace storvane::main {

// The root component: owns the toasts and the session, and fills the window
// with the restoring screen, the sign-in card or the workspace of the
// signed-in role. Needs the root contexts database::Database,
// database::ProjectionEvents and AppEnvironment.
ui::Node App();

struct AppShellProps {
    WorkspaceMounts workspaces;

    friend bool operator==(AppShellProps const&, AppShellProps const&) = default;
};

// App with the workspaces it mounts given (tests mount stand-ins).
ui::Node AppShell(AppShellProps const& props);

} // namespace storvane::main
