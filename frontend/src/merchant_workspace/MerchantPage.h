#pragma once

#include <cstdint>
#include <variant>

#include "stores/StoreArea.h"

namespace storvane::merchant_workspace {

// Which page the merchant shell's main area shows.
namespace merchant_page {
struct Billing {
    friend bool operator==(Billing const&, Billing const&) = default;
};
struct Notifications {
    friend bool operator==(Notifications const&, Notifications const&) = default;
};
struct AddStore {
    friend bool operator==(AddStore const&, AddStore const&) = default;
};
// One area of one store.
struct Store {
    stores::StoreArea area = stores::StoreArea::Overview;
    std::int64_t store_id = 0;
    friend bool operator==(Store const&, Store const&) = default;
};
} // namespace merchant_page

using MerchantPage = std::variant<merchant_page::Billing, merchant_page::Notifications,
                                  merchant_page::AddStore, merchant_page::Store>;

} // namespace storvane::merchant_workspace
