#include "workspace/WorkspaceShell.h"

#include "auth/AuthAction.h"
#include "messaging/InboxEventLoop.h"
#include "ui/Hooks.h"
#include "workspace/PageLoader.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::workspace {

WorkspaceShellState init_workspace_shell_hook() {
    return {ui::use_signal(std::optional<CurrentUser>()), ui::use_signal(true)};
}

boost::asio::awaitable<void> run_profile_loader(WorkspaceShellState state, database::Database database,
                                                std::shared_ptr<toast::ToastSink> toasts,
                                                database::ProjectionChangeReceiver changes) {
    bool first = true;
    for (;;) {
        auto read = co_await database.run(&database::load_current_user);
        if (read)
            state.current_user.set(std::move(*read));
        else
            toasts->push((first ? "Unable to read the local user profile: "
                                : "Unable to refresh the local user profile: ") +
                         read.error().message);
        if (first) state.profile_loading.set(false);
        first = false;
        auto change = co_await database::wait_for_projection_change(changes);
        if (!change) co_return;
    }
}

WorkspaceShellState use_workspace_shell() {
    auto state = init_workspace_shell_hook();
    auto database = use_database();
    auto toasts = use_toasts();
    use_page_loader({database::ProjectionTopic::CurrentUser},
                    [state, database, toasts](database::ProjectionChangeReceiver changes) {
                        return run_profile_loader(state, database, toasts, std::move(changes));
                    });
    return state;
}

ui::Signal<bool> use_realtime_inbox(messaging::MessageClient client) {
    auto synchronizing = ui::use_signal(true);
    auto toasts = use_toasts();
    auto const& session_task = ui::use_context<ui::Coroutine<auth::AuthAction>>();
    ui::use_task([client, toasts, synchronizing, session_task]() -> boost::asio::awaitable<void> {
        auto loop = messaging::run_inbox_event_loop(
            client, toasts, [synchronizing] { synchronizing.set(false); },
            [session_task, token = client.session_token()] {
                session_task.send(auth::SessionRefused{token});
            });
        co_await std::move(loop);
    });
    return synchronizing;
}

} // namespace storvane::workspace
