#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "http/Proxy.h"

namespace storvane::testing {

using EnvironmentTable = std::map<std::string, std::string, std::less<>>;

// The proxy settings that a process with these variables, and no others,
// would read.
inline http::ProxyConfiguration proxy_settings(EnvironmentTable table) {
    return http::ProxyConfiguration::from_environment(
        [table = std::move(table)](std::string_view name) -> std::optional<std::string> {
            auto const found = table.find(name);
            if (found == table.end()) return std::nullopt;
            return found->second;
        });
}

} // namespace storvane::testing
