/*
 * Chooses what the window shows from the state of the session. App passes the real workspaces to
 * AppShell, which sets up the toasts and the session from AppEnvironment and hands the current
 * state to routed_content. That function picks one screen, and the role of the session decides
 * which workspace is mounted.
 */
#include "main/App.h"

#include "auth/UseAuthSession.h"
#include "main/AppEnvironment.h"
#include "main/SessionRestoring.h"
#include "main/SessionWorkspace.h"
#include "main/SignInCard.h"
#include "toast/ToastManager.h"
#include "toast/ToastViewport.h"
#include "ui/Component.h"
#include "ui/Hooks.h"
#include "ui/Stylesheet.h"

namespace storvane::main {

namespace {

// The order of the tests matters: restoring and signing out are looked at before the session, so
// neither the card nor a workspace shows during them. Past the third test the session is present
// and can be dereferenced.
ui::Node routed_content(auth::AuthState const& state, ui::Signal<bool> const& register_mode,
                        WorkspaceMounts const& workspaces) {
    if (state.restoring) return ui::component<SessionRestoring>();
    // The workspace is gone while its work ends and the data is cleared;
    // the card comes after.
    if (state.signing_out) return ui::nothing();
    if (!state.session) return ui::component<SignInCard>({register_mode});
    auto const& session = *state.session;
    // Merchant is the starting value, so a role that the switch does not name would also get that
    // workspace.
    WorkspaceMounts::Mount mount = workspaces.merchant;
    switch (session.role) {
    case domain::UserRole::provider:
        mount = workspaces.provider;
        break;
    case domain::UserRole::supplier:
        mount = workspaces.supplier;
        break;
    case domain::UserRole::admin:
        mount = workspaces.admin;
        break;
    case domain::UserRole::merchant:
        break;
    }
    // Keyed by the session: another session is a fresh workspace, whose
    // tasks and handles are built anew from its token.
    return ui::component<SessionWorkspace>({mount, session.token}).key(session.token);
}

} // namespace

ui::Node App() {
    return ui::component<AppShell>({role_workspaces()});
}

ui::Node AppShell(AppShellProps const& props) {
    auto register_mode = ui::use_signal(false);
    auto const& environment = ui::use_context<AppEnvironment>();
    toast::new_toast_manager(environment.toast_lifetime);
    // Session requests run on the I/O executor with their own time limits and the service's proxy;
    // the vault gets both the key file and the keyring.
    auto auth_state = auth::use_auth_session(
        auth::SessionSettings{{environment.service.base_url, environment.io, environment.session_timeouts,
                               environment.service.proxy},
                              auth::TokenVault(environment.session_key_file, environment.keyring)});
    // The toast viewport stands beside main, not inside the routed content, so it is rendered
    // whichever screen is chosen.
    return ui::fragment(ui::stylesheet_link(), ui::component<toast::ToastViewport>(),
                        ui::el("main").cls("min-h-screen bg-cream text-ink font-sans")(
                            routed_content(auth_state.get(), register_mode, props.workspaces)));
}

} // namespace storvane::main
