#include "workspace/DisplayLabels.h"

#include <string>

#include "json/PlainEnum.h"

namespace storvane::workspace {

std::string_view store_platform_label(domain::StorePlatform platform) {
    switch (platform) {
    case domain::StorePlatform::etsy:
        return "Etsy";
    case domain::StorePlatform::amazon:
        return "Amazon";
    case domain::StorePlatform::e_bay:
        return "eBay";
    case domain::StorePlatform::shopify:
        return "Shopify";
    }
    return "";
}

std::vector<ui::Node> store_platform_label(std::span<domain::StorePlatform const> platforms) {
    std::vector<ui::Node> options;
    options.reserve(platforms.size());
    for (auto platform : platforms)
        options.emplace_back(ui::el("option").attr("value", json::wire_name(platform))(
            std::string(store_platform_label(platform))));
    return options;
}

} // namespace storvane::workspace
