#pragma once

#include <optional>
#include <string>

#include "json/Describe.h"

namespace storvane::domain {

// How a user is shown to others.
struct UserProfile {
    std::string display_name;
    std::string email;
    std::optional<std::string> avatar_url;

    friend bool operator==(UserProfile const&, UserProfile const&) = default;
};
STORVANE_JSON_RECORD(UserProfile, display_name, email, avatar_url)

} // namespace storvane::domain
