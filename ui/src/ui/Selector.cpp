/*
 * Parses a selector once into compounds and the combinators between them, then tests nodes from
 * right to left: the node itself must match the last compound, and its ancestors the earlier ones.
 * The combinator at index i joins parts i and i + 1, so there is one fewer combinator than parts,
 * and the matching code relies on this when it indexes.
 */
#include "ui/Selector.h"

#include "ui/Fatal.h"

namespace storvane::ui {

namespace {

// A colon counts as part of a name, so `xlink:href` reads as one attribute name.
bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == ':';
}

} // namespace

Selector::Selector(std::string_view text) {
    auto fail = [&](std::string_view why) {
        fatal("selector \"" + std::string(text) + "\": " + std::string(why));
    };
    std::size_t k = 0;
    auto skip_blanks = [&] {
        bool any = false;
        while (k < text.size() && text[k] == ' ') {
            ++k;
            any = true;
        }
        return any;
    };
    auto name = [&] {
        std::size_t start = k;
        while (k < text.size() && is_name_char(text[k]))
            ++k;
        if (k == start) fail("a name is missing");
        return std::string(text.substr(start, k - start));
    };
    skip_blanks();
    while (k < text.size()) {
        Compound compound;
        if (text[k] == '*')
            ++k;
        else if (is_name_char(text[k]))
            compound.tag = name();
        while (k < text.size() && (text[k] == '#' || text[k] == '.' || text[k] == '[')) {
            char kind = text[k++];
            if (kind == '#') {
                compound.ids.push_back(name());
            } else if (kind == '.') {
                compound.classes.push_back(name());
            } else {
                std::string attr = name();
                std::optional<std::string> value;
                // Without `=` the value stays unset and matching asks only that the attribute be
                // present; `[a=""]` asks for an empty value. A bare value must be a name, so one
                // with spaces needs quotes.
                if (k < text.size() && text[k] == '=') {
                    ++k;
                    if (k < text.size() && (text[k] == '"' || text[k] == '\'')) {
                        char quote = text[k++];
                        auto end = text.find(quote, k);
                        if (end == std::string_view::npos) fail("a quoted value is not closed");
                        value = std::string(text.substr(k, end - k));
                        k = end + 1;
                    } else {
                        value = name();
                    }
                }
                if (k >= text.size() || text[k] != ']') fail("] is missing");
                ++k;
                compound.attrs.emplace_back(std::move(attr), std::move(value));
            }
        }
        parts_.push_back(std::move(compound));
        bool blank = skip_blanks();
        if (k >= text.size()) break;
        // Tested before `blank`, so the spaces in `a > b` do not count as a descendant combinator.
        if (text[k] == '>') {
            ++k;
            skip_blanks();
            combinators_.push_back('>');
        } else if (blank) {
            combinators_.push_back(' ');
        } else {
            fail("unexpected character");
        }
    }
    // Catches empty text and a trailing `>`: `a >` leaves one part and one combinator.
    if (parts_.empty() || combinators_.size() + 1 != parts_.size()) fail("nothing to match");
}

bool Selector::matches(Compound const& compound, DomNode const& node) {
    if (node.is_text()) return false;
    if (!compound.tag.empty() && compound.tag != node.tag()) return false;
    for (auto const& id : compound.ids)
        if (node.attribute("id") != id) return false;
    for (auto const& cls : compound.classes)
        if (!node.has_class(cls)) return false;
    for (auto const& [attr, value] : compound.attrs) {
        auto present = node.attribute(attr);
        if (!present || (value && *present != *value)) return false;
    }
    return true;
}

bool Selector::matches_from(std::size_t part, DomNode const& node) const {
    if (!matches(parts_[part], node)) return false;
    if (part == 0) return true;
    if (combinators_[part - 1] == '>') return node.parent() && matches_from(part - 1, *node.parent());
    // Tries every ancestor, not just the nearest that matches. For `a > b c` on nested elements a,
    // b, b, c, the inner b fails because its parent is not a, and the outer b then succeeds.
    for (DomNode const* up = node.parent(); up; up = up->parent())
        if (matches_from(part - 1, *up)) return true;
    return false;
}

bool Selector::matches(DomNode const& node) const {
    // The constructor refuses a selector without parts, so this index cannot wrap below zero.
    return matches_from(parts_.size() - 1, node);
}

} // namespace storvane::ui
