#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "ui/Component.h"
#include "ui/Node.h"
#include "ui/Signal.h"
#include "ui/Tasks.h"

namespace storvane::ui {

class Runtime;

namespace detail {

// The tree as it stands in the page. Elements and texts own one DOM node
// each; fragments and components own the DOM nodes of their children, which
// live directly in `dom_parent`; a head node's children live in the head.
struct Mounted {
    explicit Mounted(NodeKind kind) : kind(kind) {}
    virtual ~Mounted() = default;

    NodeKind kind;
    Key key;
    Mounted* parent = nullptr;
    DomId dom_parent = 0;
    bool in_svg = false;
    std::vector<std::unique_ptr<Mounted>> children;
};

using Children = std::vector<std::unique_ptr<Mounted>>;

struct MountedText final : Mounted {
    MountedText() : Mounted(NodeKind::text) {}
    DomId id = 0;
    std::string text;
};

struct MountedElement final : Mounted {
    MountedElement() : Mounted(NodeKind::element) {}
    DomId id = 0;
    bool svg = false;
    ElementData data;
    // The field's state in the page as last known: set by us or reported by
    // the page's input and change events.
    std::optional<std::string> page_value;
    std::optional<bool> page_checked;
    // The value edits sent to the page that now holds the field, which the
    // page's changes to its value name as the value they follow.
    mutable std::uint32_t value_writes = 0;
    // The page holds `page_value` unless the user changed a field that does
    // not report it: the next controlled value is written whatever it is.
    bool value_unsure = false;
};

struct HookBase {
    virtual ~HookBase() = default;
    virtual void unmount() {}
};

struct ContextEntry {
    std::type_info const* type;
    std::shared_ptr<void> value;
};

struct Instance final : Mounted {
    Instance() : Mounted(NodeKind::component) {}

    Runtime* runtime = nullptr;
    Instance* owner = nullptr; // the nearest component above, for contexts
    std::uint32_t depth = 0;
    bool dirty = false;
    std::unique_ptr<ComponentProps> props;
    std::vector<std::unique_ptr<HookBase>> hooks;
    std::size_t hook_cursor = 0;
    std::vector<ContextEntry> contexts;
    std::shared_ptr<InstanceLink> link;
    std::unique_ptr<TaskSet> tasks;
};

} // namespace detail
} // namespace storvane::ui
