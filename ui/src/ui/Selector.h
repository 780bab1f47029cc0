#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ui/MemoryDom.h"

namespace storvane::ui {

// The part of CSS selectors that component tests need: type, #id, .class,
// [attr], [attr=value] (value bare or quoted), and the descendant (space)
// and child (>) combinators.
class Selector {
  public:
    // Stops the program on a selector it cannot read (a test's own mistake).
    explicit Selector(std::string_view text);

    bool matches(DomNode const& node) const;

  private:
    struct Compound {
        std::string tag;
        std::vector<std::string> ids;
        std::vector<std::string> classes;
        std::vector<std::pair<std::string, std::optional<std::string>>> attrs;
    };

    static bool matches(Compound const& compound, DomNode const& node);
    bool matches_from(std::size_t part, DomNode const& node) const;

    std::vector<Compound> parts_;
    std::vector<char> combinators_; // between parts: ' ' or '>'
};

} // namespace storvane::ui
