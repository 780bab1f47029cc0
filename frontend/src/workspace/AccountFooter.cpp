#include "workspace/AccountFooter.h"

#include <algorithm>

#include "auth/AuthAction.h"
#include "auth/AuthState.h"
#include "ui/Hooks.h"

namespace storvane::workspace {

std::string profile_initial(std::string_view display_name) {
    if (display_name.empty()) return "U";
    auto const lead = static_cast<unsigned char>(display_name.front());
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc0 ? 2 : 1;
    return std::string(display_name.substr(0, std::min(length, display_name.size())));
}

namespace {

ui::Node account_part(WorkspaceAccountFooterProps const& props) {
    if (!props.profile) {
        if (props.profile_loading)
            return ui::el("div").cls("px-3 py-2 text-sm text-white/50")("Restoring your profile…");
        return ui::el("div").cls("px-3 py-2 text-sm text-amber-100/70")("Your profile has not synchronized");
    }
    auto const& profile = *props.profile;
    ui::Node avatar;
    if (profile.avatar_url)
        avatar = ui::el("img")
                     .cls("h-9 w-9 rounded-full object-cover")
                     .attr("src", *profile.avatar_url)
                     .attr("alt", "");
    else
        avatar =
            ui::el("div").cls("flex h-9 w-9 shrink-0 items-center justify-center rounded-full bg-emerald-100 "
                              "text-sm font-semibold text-[#173f30]")(profile_initial(profile.display_name));
    return ui::el("button")
        .cls("flex w-full items-center gap-3 rounded-xl px-3 py-2 text-left transition hover:bg-white/8")
        .on_click([open = props.on_open_profile] {
            if (open) open();
        })(std::move(avatar),
           ui::el("div").cls("min-w-0")(
               ui::el("p").cls("truncate text-sm font-medium")(profile.display_name),
               ui::el("p").cls("truncate text-[11px] text-white/45")(profile.email),
               props.synchronizing
                   ? ui::Node(
                         ui::el("p").cls("mt-1 flex items-center gap-1.5 text-[10px] text-emerald-100/55")(
                             ui::el("span").cls("h-1.5 w-1.5 animate-pulse rounded-full bg-emerald-300"),
                             "Synchronizing"))
                   : ui::nothing()));
}

} // namespace

ui::Node WorkspaceAccountFooter(WorkspaceAccountFooterProps const& props) {
    auto const& auth_state = ui::use_context<ui::Signal<auth::AuthState>>();
    auto const& session = ui::use_context<ui::Coroutine<auth::AuthAction>>();
    bool const busy = auth_state.get().busy;
    return ui::el("div").cls("mt-auto border-t border-white/10 pt-4")(
        account_part(props), ui::el("button")
                                 .cls("mt-2 w-full rounded-lg px-3 py-2 text-left text-xs text-white/45 "
                                      "transition hover:bg-white/10 hover:text-white/80")
                                 .flag("disabled", busy)
                                 .on_click([session] { session.send(auth::SignOut{}); })("Sign out"));
}

} // namespace storvane::workspace
