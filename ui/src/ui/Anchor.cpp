#include "ui/Anchor.h"

namespace storvane::ui::detail {

DomId first_dom(Mounted const& node) {
    switch (node.kind) {
    case NodeKind::text:
        return static_cast<MountedText const&>(node).id;
    case NodeKind::element:
        return static_cast<MountedElement const&>(node).id;
    case NodeKind::fragment:
    case NodeKind::component:
        for (auto const& child : node.children)
            if (DomId id = first_dom(*child)) return id;
        return 0;
    case NodeKind::empty:
    case NodeKind::head:
        return 0;
    }
    return 0;
}

DomId next_dom_after(Mounted const& start) {
    Mounted const* node = &start;
    while (Mounted const* parent = node->parent) {
        auto const& list = parent->children;
        std::size_t k = 0;
        while (k < list.size() && list[k].get() != node)
            ++k;
        for (++k; k < list.size(); ++k)
            if (DomId id = first_dom(*list[k])) return id;
        if (parent->kind == NodeKind::element || parent->kind == NodeKind::head) return 0;
        node = parent;
    }
    return 0;
}

DomId Anchor::resolve() const {
    if (resolved_) return *resolved_;
    DomId id = 0;
    switch (mode_) {
    case Mode::fixed:
        id = fixed_;
        break;
    case Mode::after:
        id = next_dom_after(*node_);
        break;
    case Mode::list:
        for (std::size_t k = from_; k < list_->size() && id == 0; ++k)
            id = first_dom(*(*list_)[k]);
        if (id == 0) id = outer_->resolve();
        break;
    }
    resolved_ = id;
    return id;
}

} // namespace storvane::ui::detail
