#include "main/RegisterForm.h"

#include <array>
#include <utility>
#include <vector>

#include "auth/AuthAction.h"
#include "auth/AuthState.h"
#include "main/Field.h"
#include "main/SubmitButton.h"
#include "ui/ActionChannel.h"
#include "ui/Component.h"
#include "ui/Hooks.h"

namespace storvane::main {

namespace {

using domain::UserRole;

// The roles a new account may take; administrators are not made here.
constexpr std::array<std::pair<UserRole, char const*>, 3> offered_roles{{
    {UserRole::merchant, "Merchant"},
    {UserRole::provider, "Service provider"},
    {UserRole::supplier, "Supplier"},
}};

std::vector<ui::Node> role_option_buttons(ui::Signal<UserRole> const& role) {
    std::vector<ui::Node> buttons;
    UserRole const selected = role.get();
    for (auto const& [option, text] : offered_roles) {
        buttons.push_back(
            ui::el("button")
                .attr("type", "button")
                .cls(option == selected
                         ? "rounded-lg border border-moss bg-moss px-2 py-2 text-sm text-white"
                         : "rounded-lg border border-stone-300 bg-white px-2 py-2 text-sm text-stone-600")
                .on_click([role, option] { role.set(option); })(text));
    }
    return buttons;
}

} // namespace

ui::Node RegisterForm() {
    auto name = ui::use_signal(std::string());
    auto email = ui::use_signal(std::string());
    auto password = ui::use_signal(std::string());
    auto role = ui::use_signal(UserRole::merchant);
    auto const& auth_state = ui::use_context<ui::Signal<auth::AuthState>>();
    auto const& session_task = ui::use_context<ui::Coroutine<auth::AuthAction>>();
    auto submit = [name, email, password, role, session_task] {
        session_task.send(auth::Register{{email.peek(), password.peek(), role.peek(), name.peek()}});
    };
    return ui::el("form")
        .cls("mt-7 space-y-5")
        .on_submit(std::move(submit), ui::prevent_default)(
            ui::component<Field>({"Name", "text", name, "How should your team address you?"}),
            ui::el("div")(ui::el("p").cls("mb-2 block text-sm font-medium")("Account role"),
                          ui::el("div").cls("grid grid-cols-3 gap-2")(role_option_buttons(role))),
            ui::component<Field>({"Email", "email", email, "you@example.com"}),
            ui::component<Field>({"Password", "password", password, "At least 8 characters"}),
            ui::component<SubmitButton>({"Create account", auth_state.get().busy}));
}

} // namespace storvane::main
