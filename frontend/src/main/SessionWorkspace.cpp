#include "main/SessionWorkspace.h"

#include "auth/AccountWork.h"
#include "main/AppEnvironment.h"
#include "ui/Hooks.h"

namespace storvane::main {

ui::Node SessionWorkspace(SessionWorkspaceProps const& props) {
    // Read before this component provides its own: the root's environment.
    auto const& root_environment = ui::use_context<AppEnvironment>();
    auto const& work = ui::use_context<auth::AccountWork>();
    ui::use_context_provider<AppEnvironment>([&] {
        AppEnvironment environment = root_environment;
        environment.account_lease = work.lease();
        return environment;
    });
    return props.mount(props.token);
}

} // namespace storvane::main
