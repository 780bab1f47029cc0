#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "provider_workspace/ProviderContexts.h"
#include "provider_workspace/ProviderPage.h"
#include "ui/Node.h"
#include "ui/Signal.h"

namespace storvane::provider_workspace {

// One entry per store of the provider's sidebar, keyed by the store id:
// the store's button (opens its overview), the submenu toggle, and while
// open the submenu of its areas (only "Conversations" for a store still
// being set up). Reads `expanded_store_ids` and `page`, so the calling
// component renders again when they change.
std::vector<ui::Node>
render_provider_store_entries(std::span<StoreRecord const> stores,
                              ui::Signal<std::vector<std::int64_t>> const& expanded_store_ids,
                              ui::Signal<ProviderPage> const& page);

// Opens a closed store's submenu (its id appended) or closes an open one
// (every occurrence of its id removed); the other ids keep their order.
void toggle_store_expansion(ui::Signal<std::vector<std::int64_t>> const& expanded_store_ids,
                            std::int64_t store_id);

} // namespace storvane::provider_workspace
