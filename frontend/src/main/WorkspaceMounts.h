#pragma once

#include <string>

#include "ui/Node.h"

namespace storvane::main {

// How the root component mounts the workspace of each role, given the
// session token (its prop `token`).
struct WorkspaceMounts {
    using Mount = ui::Node (*)(std::string token);
    Mount merchant = nullptr;
    Mount provider = nullptr;
    Mount supplier = nullptr;
    Mount admin = nullptr;

    friend bool operator==(WorkspaceMounts const&, WorkspaceMounts const&) = default;
};

// The program's four workspaces: MerchantWorkspace, ProviderWorkspace,
// SupplierWorkspace and AdminWorkspace.
WorkspaceMounts role_workspaces();

} // namespace storvane::main
