#pragma once

// What the root component provides above a role shell besides the database,
// the change registry and the toasts: the workspace environment (pointed
// at the fixture's loopback service), a signed-in session and the session
// coroutine's queue, whose actions the test can read.

#include "auth/AuthAction.h"
#include "auth/AuthState.h"
#include "workspace/WorkspaceEnvironment.h"
#include "workspace/WorkspaceHost.h"

#include <utility>

namespace storvane::testing {

struct ShellRoots {
    // Starts the fixture's service and provides the roots to its host.
    ShellRoots(WorkspaceHost& fixture, domain::UserRole role)
        : auth_state(auth::AuthState{auth::AuthSession{workspace_token, role}, false, false}) {
        fixture.provide_message_client();
        workspace::WorkspaceEnvironment environment;
        environment.service = {fixture.service->base_url(), fixture.service->inbox_events_url(), 500,
                               std::chrono::seconds(10), std::chrono::milliseconds(100)};
        environment.io = fixture.runner.io();
        environment.installed_version = "0.1.0";
        fixture.host.provide_root(std::move(environment));
        fixture.host.provide_root(auth_state);
        fixture.host.provide_root(session.first);
    }

    ui::Signal<auth::AuthState> auth_state;
    std::pair<ui::Coroutine<auth::AuthAction>, ui::Actions<auth::AuthAction>> session =
        ui::Actions<auth::AuthAction>::make();
};

} // namespace storvane::testing
