/*
 * Decides by ASCII character tests whether a URL, an attribute name or a tag name is acceptable.
 * The local helpers compare letters without regard to case and do not depend on the locale. The
 * URL test sees the value alone; which attributes hold URLs is a separate question with its own
 * function.
 */
#include "ui/Markup.h"

#include <array>
#include <string>

namespace storvane::ui {

namespace {

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (lower(a[k]) != lower(b[k])) return false;
    return true;
}

} // namespace

bool is_url_attribute(std::string_view name) {
    static constexpr std::array<std::string_view, 5> names{"href", "src", "action", "formaction",
                                                           "xlink:href"};
    for (auto n : names)
        if (equals_ignoring_case(n, name)) return true;
    return false;
}

bool is_safe_url(std::string_view url) {
    // Without the cast, UTF-8 bytes above 0x7F would be negative where char is signed, and would
    // be stripped as if they were spaces.
    auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!url.empty() && is_c0_or_space(url.front()))
        url.remove_prefix(1);
    while (!url.empty() && is_c0_or_space(url.back()))
        url.remove_suffix(1);
    std::string scheme;
    for (char c : url) {
        if (c == '\t' || c == '\n' || c == '\r') continue;
        if (c == ':')
            return scheme.empty() || scheme == "http" || scheme == "https" || scheme == "mailto" ||
                   scheme == "tel";
        bool part_of_scheme =
            scheme.empty() ? is_alpha(c) : (is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.');
        // "a/b:c" stops at the slash, so its later colon is not taken for the end of a scheme.
        if (!part_of_scheme) return true; // no scheme: a relative reference
        scheme += lower(c);
    }
    // No colon was met, as in "index.html" or an empty text, so there is no scheme to refuse.
    return true;
}

bool is_allowed_attribute_name(std::string_view name) {
    if (name.empty() || !(is_alpha(name.front()) || name.front() == '_')) return false;
    for (char c : name)
        if (!(is_alpha(c) || is_digit(c) || c == '_' || c == ':' || c == '.' || c == '-')) return false;
    // The prefix alone decides, so a harmless name such as "once" is refused too.
    if (name.size() >= 2 && lower(name[0]) == 'o' && lower(name[1]) == 'n') return false;
    return !equals_ignoring_case(name, "srcdoc");
}

bool is_allowed_tag(std::string_view tag) {
    if (tag.empty() || !is_alpha(tag.front())) return false;
    for (char c : tag)
        if (!(is_alpha(c) || is_digit(c) || c == '-')) return false;
    return !equals_ignoring_case(tag, "script");
}

} // namespace storvane::ui
