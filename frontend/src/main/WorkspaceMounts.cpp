#include "main/WorkspaceMounts.h"

#include "admin_workspace/AdminWorkspace.h"
#include "merchant_workspace/MerchantWorkspace.h"
#include "provider_workspace/ProviderWorkspace.h"
#include "supplier_workspace/SupplierWorkspace.h"
#include "ui/Component.h"

namespace storvane::main {

WorkspaceMounts role_workspaces() {
    return {
        .merchant =
            [](std::string token) {
                return ui::component<merchant_workspace::MerchantWorkspace>({std::move(token)});
            },
        .provider =
            [](std::string token) {
                return ui::component<provider_workspace::ProviderWorkspace>({std::move(token)});
            },
        .supplier =
            [](std::string token) {
                return ui::component<supplier_workspace::SupplierWorkspace>({std::move(token)});
            },
        .admin =
            [](std::string token) {
                return ui::component<admin_workspace::AdminWorkspace>({std::move(token)});
            },
    };
}

} // namespace storvane::main
