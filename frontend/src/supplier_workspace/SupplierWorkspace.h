#pragma once

#include <string>

#include "ui/Node.h"

namespace storvane::supplier_workspace {

// The root component's props for this workspace: a copy of the session's
// bearer token. A new token is a new session: the root mounts the
// workspace afresh for it.
struct SupplierWorkspaceProps {
    std::string token;

    friend bool operator==(SupplierWorkspaceProps const&, SupplierWorkspaceProps const&) = default;
};

// The workspace of a signed-in supplier, mounted while the session's role is supplier.
//
// Above it the root provides these contexts: database::Database and
// database::ProjectionEvents (root contexts, in this order),
// workspace::WorkspaceEnvironment, toast::ToastManager,
// ui::Signal<auth::AuthState> and ui::Coroutine<auth::AuthAction>.
ui::Node SupplierWorkspace(SupplierWorkspaceProps const& props);

} // namespace storvane::supplier_workspace
