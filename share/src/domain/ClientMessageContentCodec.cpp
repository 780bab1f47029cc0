/*
 * Compiles the codecs of the command variants, which Codecs.h declares extern.
 */
#include "domain/Codecs.h"

namespace storvane::json {

template struct Codec<domain::ClientMessageContent>;
template struct Codec<domain::SupplierSubOrderAction>;
template struct Codec<domain::ReviewDecision>;

} // namespace storvane::json
