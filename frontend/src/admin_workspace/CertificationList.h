#pragma once

#include <vector>

#include "admin_workspace/AdminPage.h"
#include "domain/Replies.h"
#include "ui/Node.h"

namespace storvane::admin_workspace {

// The shell's page, through which a row opens the review of its application.
using CertificationSelection = AdminPage;

// One application: applicant, qualification, status and what the
// administrator may do with it (claim, continue, view, or nothing).
struct CertificationRowProps {
    domain::ProviderCertificationListItem certification;
    CertificationSelection selected_certification;
    friend bool operator==(CertificationRowProps const&, CertificationRowProps const&) = default;
};
ui::Node CertificationRow(CertificationRowProps const& props);

// The applications given, in their order, or "No matching applications".
struct CertificationListProps {
    std::vector<domain::ProviderCertificationListItem> applications;
    CertificationSelection selected_certification;
    friend bool operator==(CertificationListProps const&, CertificationListProps const&) = default;
};
ui::Node CertificationList(CertificationListProps const& props);

} // namespace storvane::admin_workspace
