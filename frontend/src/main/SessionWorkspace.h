#pragma once

#include <string>

#include "main/WorkspaceMounts.h"
#include "ui/Node.h"

namespace storvane::main {

struct SessionWorkspaceProps {
    WorkspaceMounts::Mount mount = nullptr;
    std::string token;

    friend bool operator==(SessionWorkspaceProps const&, SessionWorkspaceProps const&) = default;
};

// The signed-in role's workspace, mounted below the workspace's part of the
// AppEnvironment (workspace::WorkspaceEnvironment) with a lease of the
// account's work (auth::AccountWork) in it. The
// workspace's message client keeps the lease, and so does everything that
// holds the client (passes, the real-time loop, the agent server, the
// pages' tasks) until it has ended: a sign-out waits for all of it before
// it clears the account's data.
ui::Node SessionWorkspace(SessionWorkspaceProps const& props);

} // namespace storvane::main
