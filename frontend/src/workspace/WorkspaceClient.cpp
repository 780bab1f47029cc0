#include "workspace/WorkspaceClient.h"

#include "ui/Fatal.h"
#include "ui/Hooks.h"
#include "workspace/WorkspaceContexts.h"
#include "workspace/WorkspaceEnvironment.h"

namespace storvane::workspace {

messaging::MessageClient use_workspace_message_client(std::string const& token) {
    auto database = use_database();
    auto events = use_projection_events();
    auto const& environment = ui::use_context<WorkspaceEnvironment>();
    return ui::use_context_provider<messaging::MessageClient>([&] {
        auto client = messaging::build_message_client(token, database, events, environment.service,
                                                      environment.io, environment.account_lease);
        // Only a machine without a usable certificate store gets here.
        if (!client) ui::fatal(client.error().message);
        return *client;
    });
}

} // namespace storvane::workspace
