#pragma once

#include <string>

#include "conversations/BubbleFrame.h"
#include "domain/ProviderQualification.h"
#include "domain/Store.h"
#include "ui/Node.h"

// The coloured cards of store and certification events in a chat, each in
// the special bubble frame.
namespace storvane::conversations {

struct StoreDefinitionBubbleProps : BubbleHead {
    domain::StoreDefinition definition;
    friend bool operator==(StoreDefinitionBubbleProps const&, StoreDefinitionBubbleProps const&) = default;
};

// store_created: name, platform and address (emerald).
ui::Node StoreCreatedBubble(StoreDefinitionBubbleProps const& props);
// store_configuration_started (cyan).
ui::Node StoreConfigurationStartedBubble(StoreDefinitionBubbleProps const& props);
// store_team_invitation: name, platform and, when given, the focus (blue).
ui::Node StoreTeamInvitationBubble(StoreDefinitionBubbleProps const& props);

struct StoreTeamInvitationResponseBubbleProps : BubbleHead {
    bool accepted = false;
    friend bool operator==(StoreTeamInvitationResponseBubbleProps const&,
                           StoreTeamInvitationResponseBubbleProps const&) = default;
};
// Emerald when accepted, stone when declined.
ui::Node StoreTeamInvitationResponseBubble(StoreTeamInvitationResponseBubbleProps const& props);

struct ProviderCertificationBubbleProps : BubbleHead {
    domain::ProviderCertificationApplication application;
    friend bool operator==(ProviderCertificationBubbleProps const&,
                           ProviderCertificationBubbleProps const&) = default;
};
// provider_certification_created: the application with a "Pending" badge (violet).
ui::Node ProviderCertificationBubble(ProviderCertificationBubbleProps const& props);

// provider_certification_review_started (blue) and _approved (emerald).
ui::Node ProviderCertificationReviewStartedBubble(BubbleHead const& props);
ui::Node ProviderCertificationApprovedBubble(BubbleHead const& props);

struct ProviderCertificationRejectedBubbleProps : BubbleHead {
    std::string reason;
    friend bool operator==(ProviderCertificationRejectedBubbleProps const&,
                           ProviderCertificationRejectedBubbleProps const&) = default;
};
// The reason with its line breaks (red).
ui::Node ProviderCertificationRejectedBubble(ProviderCertificationRejectedBubbleProps const& props);

} // namespace storvane::conversations
