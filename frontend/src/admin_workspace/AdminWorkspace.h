#pragma once

#include <string>

#include "ui/Node.h"

namespace storvane::admin_workspace {

// The root component's props for this workspace: a copy of the session's
// bearer token. A new token is a new session: the root mounts the
// workspace afresh for it.
struct AdminWorkspaceProps {
    std::string token;

    friend bool operator==(AdminWorkspaceProps const&, AdminWorkspaceProps const&) = default;
};

// The workspace of a signed-in administrator, mounted while the session's role is admin.
//
// Above it the root provides these contexts: database::Database and
// database::ProjectionEvents (root contexts, in this order),
// workspace::WorkspaceEnvironment, toast::ToastManager,
// ui::Signal<auth::AuthState> and ui::Coroutine<auth::AuthAction>.
ui::Node AdminWorkspace(AdminWorkspaceProps const& props);

} // namespace storvane::admin_workspace
