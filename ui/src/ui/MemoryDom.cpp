/*
 * Keeps a tree of nodes in memory by replaying edit lists, and answers questions about the result,
 * such as its attributes, classes, text and markup. The id map owns the nodes, while parent and
 * child links are plain pointers into it, so an insert only relinks and a remove has to erase the
 * whole subtree. Edits run in order, which means a node must be created before another edit names
 * it. An edit that names an unknown or unsuitable node stops the program.
 */
#include "ui/MemoryDom.h"

#include <algorithm>
#include <array>

#include "ui/Fatal.h"

namespace storvane::ui {

namespace {

std::string describe(Edit const& edit) {
    EditList one{edit};
    return to_json(one);
}

void append_escaped(std::string& out, std::string_view text, bool attribute) {
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            if (attribute) {
                out += "&quot;";
                break;
            }
            // In text a quote needs no escape, since only attribute values are written between
            // quotes.
            [[fallthrough]];
        default:
            out += c;
        }
    }
}

bool is_void_element(std::string_view tag) {
    static constexpr std::array<std::string_view, 14> tags{"area",  "base",   "br",    "col",  "embed",
                                                           "hr",    "img",    "input", "link", "meta",
                                                           "param", "source", "track", "wbr"};
    return std::ranges::find(tags, tag) != tags.end();
}

} // namespace

std::optional<std::string> DomNode::attribute(std::string_view name) const {
    auto found = std::ranges::find(attrs_, name, &Attr::name);
    if (found == attrs_.end()) return std::nullopt;
    return found->value;
}

bool DomNode::has_class(std::string_view name) const {
    auto classes = attribute("class");
    if (!classes) return false;
    std::string_view rest = *classes;
    while (!rest.empty()) {
        auto start = rest.find_first_not_of(" \t\n\f\r");
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        auto end = rest.find_first_of(" \t\n\f\r");
        // With no whitespace left, `end` is npos and substr takes the whole rest, so the last
        // class is compared too: for "a bc" the second pass compares "bc".
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end);
    }
    return false;
}

std::string DomNode::value() const {
    // A value set by an edit hides the "value" attribute even when it is empty, and later changes
    // of the attribute do not show here.
    if (value_) return *value_;
    return attribute("value").value_or(std::string());
}

std::string DomNode::text_content() const {
    if (text_node_) return text_;
    // Gathers the text depth first, so it follows document order; an element without text nodes
    // below it gives an empty string.
    std::string out;
    for (auto* child : children_)
        out += child->text_content();
    return out;
}

std::optional<std::uint8_t> DomNode::listener(std::string_view type) const {
    for (auto const& [name, flags] : listeners_)
        if (name == type) return flags;
    return std::nullopt;
}

MemoryDom::MemoryDom() {
    auto main = std::make_unique<DomNode>();
    main->id_ = main_root;
    main->tag_ = "div";
    main->attrs_.push_back({"id", "main"});
    auto head = std::make_unique<DomNode>();
    head->id_ = head_root;
    head->tag_ = "head";
    // Taken before the moves below, which leave the local pointers null; the nodes themselves stay
    // at the same address.
    main_ = main.get();
    head_ = head.get();
    nodes_.emplace(main_root, std::move(main));
    nodes_.emplace(head_root, std::move(head));
}

DomNode* MemoryDom::find(DomId id) {
    auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : found->second.get();
}

DomNode const* MemoryDom::find(DomId id) const {
    auto found = nodes_.find(id);
    return found == nodes_.end() ? nullptr : found->second.get();
}

DomNode& MemoryDom::element(DomId id, Edit const& edit) {
    DomNode* node = find(id);
    // Text nodes are refused as well, because attributes, values, listeners and children belong to
    // elements.
    if (!node || node->text_node_) fatal("edit names no element: " + describe(edit));
    return *node;
}

void MemoryDom::set_attribute(DomNode& node, std::string_view name, std::string value) {
    auto found = std::ranges::find(node.attrs_, name, &Attr::name);
    if (found != node.attrs_.end())
        found->value = std::move(value);
    else
        node.attrs_.push_back({std::string(name), std::move(value)});
}

void MemoryDom::apply(EditList const& edits) {
    for (auto const& edit : edits)
        apply_one(edit);
    // Checked after the whole list, so a node may be created first and placed by a later edit.
    // Nodes inside an unplaced subtree do have a parent; it is the top of that subtree that is
    // reported.
    for (auto const& [id, node] : nodes_)
        if (!node->parent_ && id != main_root && id != head_root)
            fatal("node " + std::to_string(id) + " was created but not placed");
}

void MemoryDom::apply_one(Edit const& edit) {
    switch (edit.op) {
    case EditOp::create_element:
    case EditOp::create_svg_element:
    case EditOp::create_text: {
        // Ids up to head_root are reserved. The id of a removed node can be used again, since its
        // map entry is gone.
        if (edit.id <= head_root || nodes_.contains(edit.id))
            fatal("edit creates an id in use: " + describe(edit));
        auto node = std::make_unique<DomNode>();
        node->id_ = edit.id;
        node->text_node_ = edit.op == EditOp::create_text;
        node->svg_ = edit.op == EditOp::create_svg_element;
        node->tag_ = edit.name;
        node->text_ = edit.value;
        nodes_.emplace(edit.id, std::move(node));
        break;
    }
    case EditOp::set_attribute:
        set_attribute(element(edit.id, edit), edit.name, edit.value);
        break;
    case EditOp::remove_attribute:
        std::erase_if(element(edit.id, edit).attrs_, [&](Attr const& a) { return a.name == edit.name; });
        break;
    case EditOp::set_text: {
        DomNode* node = find(edit.id);
        if (!node || !node->text_node_) fatal("edit names no text node: " + describe(edit));
        node->text_ = edit.value;
        break;
    }
    case EditOp::set_value:
        element(edit.id, edit).value_ = edit.value;
        break;
    case EditOp::set_checked:
        element(edit.id, edit).checked_ = edit.bits != 0;
        break;
    case EditOp::insert: {
        DomNode& parent = element(edit.parent, edit);
        DomNode* node = find(edit.id);
        if (!node || edit.id <= head_root) fatal("edit inserts an unknown node: " + describe(edit));
        // Climbs from the new parent to the top of its tree. Meeting the node there would mean a
        // cycle, on which recursive walks such as text_content would not end.
        for (DomNode* up = &parent; up; up = up->parent_)
            if (up == node) fatal("edit inserts a node into itself: " + describe(edit));
        // The node leaves its old parent before the position is looked up, as erasing from the
        // same list afterwards would invalidate the iterator. Moving c before a in [a, b, c] gives
        // [a, b], then [c, a, b].
        if (node->parent_) std::erase(node->parent_->children_, node);
        auto at = parent.children_.end();
        // Zero means append. The node is already out of the list, so naming it as its own
        // successor is fatal.
        if (edit.before != 0) {
            at = std::ranges::find_if(parent.children_, [&](DomNode* c) { return c->id_ == edit.before; });
            if (at == parent.children_.end())
                fatal("edit inserts before a node that is not a child of the parent: " + describe(edit));
        }
        parent.children_.insert(at, node);
        node->parent_ = &parent;
        break;
    }
    case EditOp::remove: {
        DomNode* node = find(edit.id);
        if (!node || edit.id <= head_root) fatal("edit removes an unknown node: " + describe(edit));
        // Unlinks only the top of the subtree; without this the parent would keep a pointer to a
        // destroyed node.
        if (node->parent_) std::erase(node->parent_->children_, node);
        forget(*node);
        break;
    }
    case EditOp::listen: {
        auto& node = element(edit.id, edit);
        auto found =
            std::ranges::find(node.listeners_, edit.name, &std::pair<std::string, std::uint8_t>::first);
        // Listening again for the same type replaces its bits, so a type has at most one entry.
        if (found != node.listeners_.end())
            found->second = edit.bits;
        else
            node.listeners_.emplace_back(edit.name, edit.bits);
        break;
    }
    case EditOp::unlisten:
        std::erase_if(element(edit.id, edit).listeners_, [&](auto const& l) { return l.first == edit.name; });
        break;
    }
}

// Erases the subtree from the map, children before the node, because erasing the node destroys its
// child list. The reference is dead on return.
void MemoryDom::forget(DomNode& node) {
    auto children = node.children_;
    for (auto* child : children)
        forget(*child);
    nodes_.erase(node.id_);
}

std::string MemoryDom::inner_html(DomNode const& node) {
    std::string out;
    for (auto* child : node.children_)
        out += outer_html(*child);
    return out;
}

// Writes attributes only: values and checked states set by edits, and listeners, do not show in
// the markup.
std::string MemoryDom::outer_html(DomNode const& node) {
    std::string out;
    if (node.text_node_) {
        append_escaped(out, node.text_, false);
        return out;
    }
    out += '<';
    out += node.tag_;
    for (auto const& attr : node.attrs_) {
        out += ' ';
        out += attr.name;
        out += "=\"";
        append_escaped(out, attr.value, true);
        out += '"';
    }
    out += '>';
    // A void element gets no content and no end tag, while an SVG element is closed whatever its
    // name.
    if (!node.svg_ && is_void_element(node.tag_)) return out;
    out += inner_html(node);
    out += "</";
    out += node.tag_;
    out += '>';
    return out;
}

} // namespace storvane::ui
