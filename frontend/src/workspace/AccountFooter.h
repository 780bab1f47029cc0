#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "domain/UserProfile.h"
#include "ui/Callback.h"
#include "ui/Node.h"

namespace storvane::workspace {

// The first character of a display name (one whole Unicode scalar value,
// its case unchanged), or "U" for an empty name.
std::string profile_initial(std::string_view display_name);

// The account block at the foot of every role sidebar: the profile (or its
// loading or missing state) with a "Synchronizing" mark while the first
// synchronisation runs, and "Sign out", which sends auth::SignOut to the
// session coroutine and is disabled while the session task is busy. Reads
// the contexts ui::Signal<auth::AuthState> and ui::Coroutine<auth::AuthAction>.
//
//   component<WorkspaceAccountFooter>({.profile = profile, .on_open_profile = open_profile,
//                                      .profile_loading = shell.profile_loading.get(),
//                                      .synchronizing = synchronizing.get()})
struct WorkspaceAccountFooterProps {
    std::optional<domain::UserProfile> profile;
    ui::Callback<void()> on_open_profile;
    bool profile_loading = true;
    bool synchronizing = true;
    friend bool operator==(WorkspaceAccountFooterProps const&, WorkspaceAccountFooterProps const&) = default;
};
ui::Node WorkspaceAccountFooter(WorkspaceAccountFooterProps const& props);

} // namespace storvane::workspace
