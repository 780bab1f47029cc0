/*
 * Splits patterns and request paths into segments and compares them one by one, searching from the
 * route added last back to the first.
 */
#include "RouteTable.h"

#include <ranges>

namespace storvane::test_support {

namespace {

std::vector<std::string> split_path(std::string_view path) {
    std::vector<std::string> segments;
    for (auto const segment : std::views::split(path, '/')) {
        // Empty segments drop out, so "/a//b/" and "/a/b" both give "a" and "b".
        if (!segment.empty()) segments.emplace_back(segment.begin(), segment.end());
    }
    return segments;
}

std::optional<std::vector<std::string>> match(std::vector<std::string> const& pattern,
                                              std::vector<std::string> const& segments) {
    if (pattern.size() != segments.size()) return std::nullopt;
    std::vector<std::string> params;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == "{}")
            params.push_back(segments[i]);
        else if (pattern[i] != segments[i])
            return std::nullopt;
    }
    return params;
}

} // namespace

void RouteTable::add(std::string method, std::string_view pattern, Access access, Handler handler) {
    routes_.push_back(Route{std::move(method), split_path(pattern), access, std::move(handler)});
}

RouteTable::Match RouteTable::find(std::string_view method, std::string_view path) const {
    auto const segments = split_path(path);
    Match result;
    for (auto const& route : std::views::reverse(routes_)) {
        auto params = match(route.segments, segments);
        if (!params) continue;
        // A path match under another method is only noted; the search goes on, because an earlier
        // route may fit the method too.
        if (route.method != method) {
            result.path_known = true;
            continue;
        }
        // Points into routes_, so the result must not be used after another add(), which may move
        // the routes.
        result.route = &route;
        result.params = std::move(*params);
        return result;
    }
    return result;
}

} // namespace storvane::test_support
