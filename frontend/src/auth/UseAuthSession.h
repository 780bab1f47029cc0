#pragma once

#include "auth/AuthState.h"
#include "auth/SessionTask.h"
#include "ui/Signal.h"

namespace storvane::auth {

// The root component's session hook, called once per render of the root:
// on the first render it makes the session signal (initial_auth_state) and
// provides it as the context ui::Signal<AuthState>, starts the session task
// with its action queue, provided as the context ui::Coroutine<AuthAction>,
// and sends one Restore after that render. It also provides the account's
// work (auth::AccountWork), whose leases the workspace's work holds, and
// which a sign-out waits for. It takes the database, the
// change registry and the toasts (std::shared_ptr<toast::ToastSink>, which
// new_toast_manager provides) from the context.
ui::Signal<AuthState> use_auth_session(SessionSettings const& settings);

} // namespace storvane::auth
