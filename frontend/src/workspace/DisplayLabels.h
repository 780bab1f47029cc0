#pragma once

#include <array>
#include <initializer_list>
#include <span>
#include <string_view>
#include <vector>

#include "domain/PlainEnums.h"
#include "ui/Node.h"

// The words in which every workspace shows the store platforms: the stores'
// own and those of a provider's qualifications.
namespace storvane::workspace {

inline constexpr std::array<domain::StorePlatform, 4> all_store_platforms = {
    domain::StorePlatform::etsy, domain::StorePlatform::amazon, domain::StorePlatform::e_bay,
    domain::StorePlatform::shopify};

// "Etsy", "Amazon", "eBay", "Shopify".
std::string_view store_platform_label(domain::StorePlatform platform);

// One option per platform, in the given order: the wire name ("e_bay") as
// its value and the label as its text. The caller's select chooses by its
// own value.
std::vector<ui::Node> store_platform_label(std::span<domain::StorePlatform const> platforms);
// A braced list, `{}` included, is a sequence here: without this overload
// `{}` would pick the single-platform label above.
inline std::vector<ui::Node> store_platform_label(std::initializer_list<domain::StorePlatform> platforms) {
    return store_platform_label(std::span<domain::StorePlatform const>(platforms.begin(), platforms.size()));
}

} // namespace storvane::workspace
