#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/MemberQueries.h"
#include "domain/Replies.h"
#include "domain/VisibleMessage.h"
#include "ui/Callback.h"
#include "ui/Node.h"
#include "ui/Signal.h"
#include "uuid/Uuid.h"

namespace storvane::admin_workspace {

// Which decision dialog the review has open, if any.
enum class DecisionDialog : std::uint8_t { none, approve, reject };

// The confirmation of a decision: approve at once, or reject with a reason
// the applicant will read. Posts review_provider_certification into the
// certification conversation; on acceptance closes, empties the reason and
// runs `on_changed`. While the decision is on its way nothing closes it.
struct ReviewDecisionDialogProps {
    bool approve = false;
    std::int64_t conversation_id = 0;
    ui::Signal<DecisionDialog> decision_dialog;
    ui::Signal<std::string> rejection_reason;
    ui::Callback<void()> on_changed;
    friend bool operator==(ReviewDecisionDialogProps const&, ReviewDecisionDialogProps const&) = default;
};
ui::Node ReviewDecisionDialog(ReviewDecisionDialogProps const& props);

// A centred grey pill with one text.
struct SystemBubbleProps {
    std::string text;
    friend bool operator==(SystemBubbleProps const&, SystemBubbleProps const&) = default;
};
ui::Node SystemBubble(SystemBubbleProps const& props);

// One message of a review conversation, captioned with its sender (the
// member's name and role, "Member" before the profile is known, "System"
// for no author or a non-member) and its UTC time. The reviewer's texts and
// every decision stand on the right; kinds the review does not show draw
// nothing.
struct AdminMessageBubbleProps {
    domain::VisibleMessage message;
    std::vector<database::ConversationMember> members;
    std::optional<uuid::Uuid> reviewer_id;
    friend bool operator==(AdminMessageBubbleProps const&, AdminMessageBubbleProps const&) = default;
};
ui::Node AdminMessageBubble(AdminMessageBubbleProps const& props);

// The review of one application: its conversation from the local tables,
// the decisions and a composer while the review is this administrator's
// and under way, else a read-only footer.
struct CertificationConversationProps {
    domain::ProviderCertificationListItem certification;
    ui::Callback<void()> on_back;
    ui::Callback<void()> on_changed;
    friend bool operator==(CertificationConversationProps const&,
                           CertificationConversationProps const&) = default;
};
ui::Node CertificationConversation(CertificationConversationProps const& props);

} // namespace storvane::admin_workspace
