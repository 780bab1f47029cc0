/*
 * Finds a header by scanning the stored pairs in order, folding case byte by byte.
 */
#include "http/Response.h"

#include <algorithm>
#include <cctype>

namespace storvane::http {

std::optional<std::string_view> Response::header(std::string_view name) const {
    auto const same = [name](auto const& entry) {
        return std::ranges::equal(entry.first, name, [](unsigned char a, unsigned char b) {
            return std::tolower(a) == std::tolower(b);
        });
    };
    auto const it = std::ranges::find_if(headers, same);
    if (it == headers.end()) return std::nullopt;
    // The view points into `headers`, so it is valid only while this response lives and its
    // headers stay unchanged.
    return std::string_view(it->second);
}

} // namespace storvane::http
