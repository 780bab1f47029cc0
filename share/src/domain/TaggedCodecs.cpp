/*
 * Explicitly instantiates the codecs of the tagged enumerations, so that all their member
 * functions are compiled in this translation unit.
 */
#include "domain/Codecs.h"

namespace storvane::json {

template struct Codec<domain::Notification>;
template struct Codec<domain::SubOrderStatusDetail>;
template struct Codec<domain::BillEvent>;
template struct Codec<domain::BillCategory>;
template struct Codec<domain::ConversationSubject>;
template struct Codec<domain::ProviderQualification>;
template struct Codec<domain::ConversationInteraction>;

} // namespace storvane::json
