#pragma once

#include <cstdint>

namespace storvane::stores {

// The area of one store's page. The numbers are fixed: the sidebars' store
// entries and page values use them.
enum class StoreArea : std::uint8_t { Orders = 0, Products = 1, Conversations = 2, Tasks = 3, Overview = 4 };

// The merchant shell's name for the same thing.
using StorePage = StoreArea;

} // namespace storvane::stores
