#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "stores/StoreArea.h"

namespace storvane::provider_workspace {

// Which page the provider shell's main area shows. Only clicks change it.
namespace provider_page {
struct Billing {
    friend bool operator==(Billing const&, Billing const&) = default;
};
struct Notifications {
    friend bool operator==(Notifications const&, Notifications const&) = default;
};
struct Conversations {
    // Opened by a sent certification application: the page lists every
    // business conversation and selects the first certification conversation
    // newer than this certification id (the newest the provider had when it
    // sent the application, 0 for none) once it arrives.
    std::optional<std::int64_t> application_after;
    friend bool operator==(Conversations const&, Conversations const&) = default;
};
struct Profile {
    friend bool operator==(Profile const&, Profile const&) = default;
};
struct NewCertification {
    friend bool operator==(NewCertification const&, NewCertification const&) = default;
};
// One area of one store.
struct Store {
    stores::StoreArea area = stores::StoreArea::Overview;
    std::int64_t store_id = 0;
    friend bool operator==(Store const&, Store const&) = default;
};
} // namespace provider_page

using ProviderPage =
    std::variant<provider_page::Billing, provider_page::Notifications, provider_page::Conversations,
                 provider_page::Profile, provider_page::NewCertification, provider_page::Store>;

} // namespace storvane::provider_workspace
