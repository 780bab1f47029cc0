#pragma once

#include <string>

#include "domain/ProviderQualification.h"
#include "ui/Node.h"

namespace storvane::conversations {

// A submitted certification application as a violet card, always on the
// left: the administrator's review conversation mounts it for a
// provider_certification_created message with the sender label and time
// its message row computed.
//
//   component<CertificationApplicationBubble>({.sender_label = label, .sent_time = time,
//                                              .application = created.application})
struct CertificationApplicationBubbleProps {
    std::string sender_label;
    std::string sent_time;
    domain::ProviderCertificationApplication application;
    friend bool operator==(CertificationApplicationBubbleProps const&,
                           CertificationApplicationBubbleProps const&) = default;
};
ui::Node CertificationApplicationBubble(CertificationApplicationBubbleProps const& props);

} // namespace storvane::conversations
