#include "main/LoginForm.h"

#include "auth/AuthAction.h"
#include "auth/AuthState.h"
#include "main/Field.h"
#include "main/SubmitButton.h"
#include "ui/ActionChannel.h"
#include "ui/Component.h"
#include "ui/Hooks.h"

namespace storvane::main {

ui::Node LoginForm() {
    auto email = ui::use_signal(std::string());
    auto password = ui::use_signal(std::string());
    auto const& auth_state = ui::use_context<ui::Signal<auth::AuthState>>();
    auto const& session_task = ui::use_context<ui::Coroutine<auth::AuthAction>>();
    auto submit = [email, password, session_task] {
        session_task.send(auth::Login{{email.peek(), password.peek()}});
    };
    return ui::el("form")
        .cls("mt-7 space-y-5")
        .on_submit(std::move(submit), ui::prevent_default)(
            ui::component<Field>({"Email", "email", email, "you@example.com"}),
            ui::component<Field>({"Password", "password", password, "At least 8 characters"}),
            ui::component<SubmitButton>({"Enter workspace", auth_state.get().busy}));
}

} // namespace storvane::main
