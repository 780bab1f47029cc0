#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace storvane::http {

// A final reply: any status, redirects included (they are not followed).
struct Response {
    unsigned status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;

    bool is_success() const { return status >= 200 && status <= 299; }
    // The first header of that name, compared without regard to case.
    std::optional<std::string_view> header(std::string_view name) const;
};

} // namespace storvane::http
