#include "main/SessionWorkspace.h"

#include "auth/AccountWork.h"
#include "main/AppEnvironment.h"
#include "ui/Hooks.h"
#include "workspace/WorkspaceEnvironment.h"

namespace storvane::main {

ui::Node SessionWorkspace(SessionWorkspaceProps const& props) {
    auto const& environment = ui::use_context<AppEnvironment>();
    auto const& work = ui::use_context<auth::AccountWork>();
    ui::use_context_provider<workspace::WorkspaceEnvironment>([&] {
        return workspace::WorkspaceEnvironment{.service = environment.service,
                                               .io = environment.io,
                                               .account_lease = work.lease(),
                                               .installed_version = environment.installed_version,
                                               .agent_host = environment.agent_host,
                                               .agent_port = environment.agent_port,
                                               .agent_path = environment.agent_path};
    });
    return props.mount(props.token);
}

} // namespace storvane::main
