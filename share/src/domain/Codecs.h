#pragma once

// The JSON codecs of the tagged enumerations are big templates. They are
// compiled once, in the library; a file that includes this header reads and
// writes them without compiling them again.

#include "domain/Bill.h"
#include "domain/ClientMessageContent.h"
#include "domain/ConversationInteraction.h"
#include "domain/ConversationSubject.h"
#include "domain/MessageContent.h"
#include "domain/Notification.h"
#include "domain/ProviderQualification.h"
#include "domain/SubOrder.h"
#include "json/Json.h"

namespace storvane::json {

extern template struct Codec<domain::MessageContent>;
extern template struct Codec<domain::ClientMessageContent>;
extern template struct Codec<domain::Notification>;
extern template struct Codec<domain::SubOrderStatusDetail>;
extern template struct Codec<domain::BillEvent>;
extern template struct Codec<domain::BillCategory>;
extern template struct Codec<domain::ConversationSubject>;
extern template struct Codec<domain::ProviderQualification>;
extern template struct Codec<domain::ConversationInteraction>;
extern template struct Codec<domain::SupplierSubOrderAction>;
extern template struct Codec<domain::ReviewDecision>;

} // namespace storvane::json
