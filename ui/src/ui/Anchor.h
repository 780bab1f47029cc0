#pragma once

#include <cstddef>
#include <optional>

#include "ui/Mounted.h"

namespace storvane::ui::detail {

// The first DOM node of a mounted node (0 when it has none).
DomId first_dom(Mounted const& node);
// The first DOM node that follows `node` in its DOM parent (0: the end).
DomId next_dom_after(Mounted const& node);

// Where new DOM nodes of a list go: before the DOM node that follows the
// list's entry. Resolved only when something is inserted, and at most once.
class Anchor {
  public:
    static Anchor end() { return Anchor(Mode::fixed); }
    static Anchor before(DomId id) {
        Anchor a(Mode::fixed);
        a.fixed_ = id;
        return a;
    }
    static Anchor after(Mounted const& node) {
        Anchor a(Mode::after);
        a.node_ = &node;
        return a;
    }
    // Before the first DOM node of list[from...], else where `outer` says.
    static Anchor in_list(Children const& list, std::size_t from, Anchor const& outer) {
        Anchor a(Mode::list);
        a.list_ = &list;
        a.from_ = from;
        a.outer_ = &outer;
        return a;
    }

    DomId resolve() const;

  private:
    enum class Mode { fixed, after, list };
    explicit Anchor(Mode mode) : mode_(mode) {}

    Mode mode_;
    DomId fixed_ = 0;
    Mounted const* node_ = nullptr;
    Children const* list_ = nullptr;
    std::size_t from_ = 0;
    Anchor const* outer_ = nullptr;
    mutable std::optional<DomId> resolved_;
};

} // namespace storvane::ui::detail
