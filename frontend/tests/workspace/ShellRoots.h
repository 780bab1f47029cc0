#pragma once

// The roots of every role shell's test: what the root component provides
// above a role shell besides the database, the change registry and the
// toasts: the workspace environment (pointed at the fixture's loopback
// service, the agent endpoint on any free port), a signed-in session and
// the session coroutine's queue, whose actions the test can read.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "auth/AuthAction.h"
#include "auth/AuthState.h"
#include "workspace/WorkspaceEnvironment.h"
#include "workspace/WorkspaceHost.h"

namespace storvane::testing {

struct ShellRoots {
    // Starts the fixture's service and provides the roots to its host; the
    // agent endpoint at `agent_port` (0: any free port, as tests run side
    // by side).
    ShellRoots(WorkspaceHost& fixture, domain::UserRole role, std::uint16_t agent_port = 0)
        : auth_state(auth::AuthState{auth::AuthSession{workspace_token, role}, false, false}) {
        fixture.provide_message_client();
        workspace::WorkspaceEnvironment environment;
        environment.service = {fixture.service->base_url(), fixture.service->inbox_events_url(), 500,
                               std::chrono::seconds(10), std::chrono::milliseconds(100)};
        environment.io = fixture.runner.io();
        environment.installed_version = "0.1.0";
        environment.agent_host = "127.0.0.1";
        environment.agent_port = agent_port;
        environment.agent_path = "/mcp";
        fixture.host.provide_root(std::move(environment));
        fixture.host.provide_root(auth_state);
        fixture.host.provide_root(session.first);
    }

    ui::Signal<auth::AuthState> auth_state;
    std::pair<ui::Coroutine<auth::AuthAction>, ui::Actions<auth::AuthAction>> session =
        ui::Actions<auth::AuthAction>::make();
};

// A store as the shells' sidebars list it, with its name and platform, and
// its own conversation at ten times its id: an active store in the stores'
// table, any other in the pending stores' table.
inline void add_listed_store(ProjectionStore& store, std::int64_t id, std::string_view name,
                             std::string_view platform, std::string_view status) {
    auto const definition = R"({"platform":")" + std::string(platform) + R"(","name":")" + std::string(name) +
                            R"(","url":"https://)" + std::string(platform) + R"(.example","direction":null})";
    char const* insert =
        status == "active"
            ? "INSERT INTO store_projection (store_id, definition_json, status, category_ids_json, "
              "conversation_id) VALUES (?1, ?2, ?3, '[]', ?4)"
            : "INSERT INTO pending_store_projection (store_id, definition_json, status, category_ids_json, "
              "conversation_id) VALUES (?1, ?2, ?3, '[]', ?4)";
    ok(store.connection().execute(insert, id, definition, status, id * 10));
}

} // namespace storvane::testing
