#include "main/SignInCard.h"

#include "main/LoginForm.h"
#include "main/RegisterForm.h"
#include "ui/Component.h"

namespace storvane::main {

namespace {

ui::Node mode_button(ui::Signal<bool> const& register_mode, bool mode, char const* label) {
    return ui::el("button")
        .cls(register_mode.get() == mode ? "flex-1 rounded-lg bg-white py-2 text-sm font-medium shadow-sm"
                                         : "flex-1 py-2 text-sm text-stone-500")
        .on_click([register_mode, mode] {
            if (register_mode.peek() != mode) register_mode.set(mode);
        })(label);
}

} // namespace

ui::Node SignInCard(SignInCardProps const& props) {
    bool const registering = props.register_mode.get();
    return ui::el("section").cls("min-h-screen grid lg:grid-cols-[1.08fr_.92fr]")(
        ui::el("div").cls(
            "hidden lg:flex relative overflow-hidden bg-moss p-14 text-white flex-col justify-between")(
            ui::el("div").cls("absolute -right-24 -top-24 h-96 w-96 rounded-full border border-white/10"),
            ui::el("div").cls("text-sm tracking-[.24em] uppercase opacity-80")("Storvane / Operations"),
            ui::el("div").cls("relative max-w-xl")(
                ui::el("p").cls("mb-5 text-sm text-emerald-100")("No experience. No team. No problem."),
                ui::el("h1").cls("text-5xl font-semibold leading-[1.08]")(
                    "One person. A whole ecommerce company."),
                ui::el("p").cls("mt-7 max-w-lg text-lg leading-8 text-emerald-50/75")(
                    "Choose a personalized-product opportunity, build a verified operations team, and manage "
                    "every store from one clear workspace.")),
            ui::el("p").cls("text-xs text-white/50")("Merchant · Provider · Supplier")),
        ui::el("div").cls("flex items-center justify-center px-6 py-12 sm:px-12")(
            ui::el("div").cls("w-full max-w-md")(
                ui::el("div").cls("mb-10 lg:hidden text-sm font-semibold tracking-[.2em] text-moss")("STOV"),
                ui::el("h2").cls("text-3xl font-semibold")(registering ? "Create your workspace account"
                                                                       : "Welcome back"),
                ui::el("p").cls("mt-3 text-sm text-stone-500")(
                    registering ? "Choose your role and start building your business workspace."
                                : "Sign in to continue running your ecommerce operation."),
                ui::el("div").cls("mt-8 flex rounded-xl bg-stone-200/60 p-1")(
                    mode_button(props.register_mode, false, "Sign in"),
                    mode_button(props.register_mode, true, "Create account")),
                registering ? ui::component<RegisterForm>() : ui::component<LoginForm>())));
}

} // namespace storvane::main
