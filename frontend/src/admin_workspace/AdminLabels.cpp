#include "admin_workspace/AdminLabels.h"

namespace storvane::admin_workspace {

std::string_view certification_status_label(domain::CertificationStatus status) {
    switch (status) {
    case domain::CertificationStatus::pending:
        return "Pending";
    case domain::CertificationStatus::reviewing:
        return "Under review";
    case domain::CertificationStatus::approved:
        return "Approved";
    case domain::CertificationStatus::rejected:
        return "Rejected";
    }
    return "Pending";
}

std::string_view certification_status_badge_class(domain::CertificationStatus status) {
    switch (status) {
    case domain::CertificationStatus::pending:
        return "rounded-full bg-amber-100 px-2.5 py-1 text-xs font-medium text-amber-800";
    case domain::CertificationStatus::reviewing:
        return "rounded-full bg-blue-100 px-2.5 py-1 text-xs font-medium text-blue-800";
    case domain::CertificationStatus::approved:
        return "rounded-full bg-emerald-100 px-2.5 py-1 text-xs font-medium text-emerald-800";
    case domain::CertificationStatus::rejected:
        return "rounded-full bg-red-100 px-2.5 py-1 text-xs font-medium text-red-700";
    }
    return "rounded-full bg-amber-100 px-2.5 py-1 text-xs font-medium text-amber-800";
}

std::string_view preferred_contact_label(domain::PreferredContact contact) {
    return contact == domain::PreferredContact::phone ? "Phone call" : "Email";
}

std::string_view business_stage_label(domain::BusinessStage stage) {
    switch (stage) {
    case domain::BusinessStage::planning_first_store:
        return "Planning my first store";
    case domain::BusinessStage::selling_online:
        return "Already selling online";
    case domain::BusinessStage::managing_multiple_stores:
        return "Managing multiple stores";
    }
    return "Planning my first store";
}

} // namespace storvane::admin_workspace
