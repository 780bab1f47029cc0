#pragma once

#include <optional>
#include <vector>

#include "domain/ProviderQualification.h"
#include "domain/UserProfile.h"
#include "provider_workspace/ProviderPage.h"
#include "ui/Node.h"
#include "ui/Signal.h"

namespace storvane::provider_workspace {

// The provider's own profile: who is signed in (once the profile is
// known), the approved qualifications, and "Apply for certification",
// which sets `view` to the certification form. Stateless.
//
//   component<ProviderProfilePage>({.qualifications = approved, .profile = profile, .view = page})
struct ProviderProfilePageProps {
    std::vector<domain::ProviderQualification> qualifications;
    std::optional<domain::UserProfile> profile;
    ui::Signal<ProviderPage> view;
    friend bool operator==(ProviderProfilePageProps const&, ProviderProfilePageProps const&) = default;
};
ui::Node ProviderProfilePage(ProviderProfilePageProps const& props);

} // namespace storvane::provider_workspace
