/*
 * Explicitly instantiates MessageContent's JSON codec; a program may hold one such definition.
 */
#include "domain/Codecs.h"

namespace storvane::json {

template struct Codec<domain::MessageContent>;

} // namespace storvane::json
