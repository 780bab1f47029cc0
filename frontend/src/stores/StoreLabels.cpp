#include "stores/StoreLabels.h"

namespace storvane::stores {

std::string_view store_status_label(database::StoreSetupStatus status) {
    switch (status) {
    case database::StoreSetupStatus::configuring_categories:
        return "Categories need confirmation";
    case database::StoreSetupStatus::selecting_manager:
        return "Operations manager selection";
    case database::StoreSetupStatus::configuring_team:
        return "Team configuration";
    case database::StoreSetupStatus::active:
        return "Active";
    }
    return "";
}

} // namespace storvane::stores
