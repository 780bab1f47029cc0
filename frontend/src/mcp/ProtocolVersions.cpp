#include "mcp/ProtocolVersions.h"

#include <algorithm>

namespace storvane::mcp {

bool is_supported_protocol_version(std::string_view version) {
    return std::ranges::find(supported_protocol_versions, version) != supported_protocol_versions.end();
}

std::string_view negotiate_protocol_version(std::string_view requested) {
    // The table's own text, which outlives the request.
    auto const it = std::ranges::find(supported_protocol_versions, requested);
    return it != supported_protocol_versions.end() ? *it : default_protocol_version;
}

bool primes_event_streams(std::string_view version) {
    // Versions are dates written YYYY-MM-DD: their text order is their order.
    return version >= "2025-11-25";
}

bool takes_batches(std::string_view version) {
    return version == "2025-03-26";
}

} // namespace storvane::mcp
