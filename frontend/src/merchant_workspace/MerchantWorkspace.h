#pragma once

#include <string>

#include "ui/Node.h"

namespace storvane::merchant_workspace {

// The root component's props for this workspace: a copy of the session's
// bearer token. A new token is a new session: the root mounts the
// workspace afresh for it.
struct MerchantWorkspaceProps {
    std::string token;

    friend bool operator==(MerchantWorkspaceProps const&, MerchantWorkspaceProps const&) = default;
};

// The workspace of a signed-in merchant, mounted while the session's role is merchant.
//
// Above it the root provides these contexts: database::Database and
// database::ProjectionEvents (root contexts, in this order),
// workspace::WorkspaceEnvironment, toast::ToastManager,
// ui::Signal<auth::AuthState> and ui::Coroutine<auth::AuthAction>.
ui::Node MerchantWorkspace(MerchantWorkspaceProps const& props);

} // namespace storvane::merchant_workspace
