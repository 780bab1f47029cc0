/*
 * Sets up the session for the root component: the signal and the account work are made and
 * provided first, because the services and the session task are built from them. The task then
 * receives actions through its queue, and the first of them is sent from an effect.
 */
#include "auth/UseAuthSession.h"

#include <memory>
#include <utility>

#include "ui/Hooks.h"

namespace storvane::auth {

ui::Signal<AuthState> use_auth_session(SessionSettings const& settings) {
    auto auth_state = ui::use_signal(initial_auth_state());
    ui::use_context_provider<ui::Signal<AuthState>>([&] { return auth_state; });
    auto const work = ui::use_context_provider<AccountWork>([] { return AccountWork(); });
    SessionServices services{ui::use_context<database::Database>(),
                             ui::use_context<database::ProjectionEvents>(),
                             ui::use_context<std::shared_ptr<toast::ToastSink>>(), settings, work};
    auto session_task = ui::use_coroutine<AuthAction>(
        [auth_state, services = std::move(services)](ui::Actions<AuthAction> actions) mutable {
            return run_auth_session(std::move(actions), auth_state, std::move(services));
        });
    // The effect runs after every render of the root; the restore is sent
    // after the first one only.
    auto& restore_sent = ui::use_once([] { return false; });
    ui::use_effect([session_task, &restore_sent] {
        // std::exchange returns the old flag while setting it: the first run reads false and
        // sends, later runs read true and stop.
        if (std::exchange(restore_sent, true)) return;
        session_task.send(Restore{});
    });
    return auth_state;
}

} // namespace storvane::auth
