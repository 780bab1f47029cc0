#pragma once

#include <string_view>

#include "domain/PlainEnums.h"

// The words in which the administrator workspace shows its vocabulary.
namespace storvane::admin_workspace {

// "Pending", "Under review", "Approved", "Rejected".
std::string_view certification_status_label(domain::CertificationStatus status);
// Amber, blue, emerald and red pills, in that order.
std::string_view certification_status_badge_class(domain::CertificationStatus status);

// "Email", "Phone call".
std::string_view preferred_contact_label(domain::PreferredContact contact);
// "Planning my first store", "Already selling online", "Managing multiple stores".
std::string_view business_stage_label(domain::BusinessStage stage);

} // namespace storvane::admin_workspace
