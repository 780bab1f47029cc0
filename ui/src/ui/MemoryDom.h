#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/Edit.h"
#include "ui/Node.h"

namespace storvane::ui {

// A node of the in-memory document.
class DomNode {
  public:
    bool is_text() const { return text_node_; }
    DomId id() const { return id_; }
    std::string const& tag() const { return tag_; }
    bool is_svg() const { return svg_; }
    std::string const& text() const { return text_; }
    std::optional<std::string> attribute(std::string_view name) const;
    std::vector<Attr> const& attributes() const { return attrs_; }
    bool has_class(std::string_view name) const;
    // The `value` property: what the runtime set or the user typed, else the
    // `value` attribute.
    std::string value() const;
    bool checked() const { return checked_.value_or(attribute("checked").has_value()); }
    DomNode* parent() const { return parent_; }
    std::vector<DomNode*> const& children() const { return children_; }
    // The concatenated text of everything below.
    std::string text_content() const;
    // The page's listener flags for an event type (see Edit.h), if it listens.
    std::optional<std::uint8_t> listener(std::string_view type) const;

  private:
    friend class MemoryDom;

    DomId id_ = 0;
    bool text_node_ = false;
    bool svg_ = false;
    std::string tag_;
    std::string text_;
    std::vector<Attr> attrs_;
    std::optional<std::string> value_;
    std::optional<bool> checked_;
    std::vector<std::pair<std::string, std::uint8_t>> listeners_;
    DomNode* parent_ = nullptr;
    std::vector<DomNode*> children_;
};

// The document the in-memory host keeps: the root element (id 1, a div with
// id "main") and the head (id 2). Applies edit batches and checks them as
// strictly as a page would fail on them: unknown ids, misplaced inserts,
// nodes left created but never placed. A broken batch is a runtime bug and
// stops the program with the offending edit.
class MemoryDom {
  public:
    MemoryDom();

    void apply(EditList const& edits);

    DomNode& main() { return *main_; }
    DomNode const& main() const { return *main_; }
    DomNode const& head() const { return *head_; }
    DomNode* find(DomId id);
    DomNode const* find(DomId id) const;

    // The user's side of a field.
    void set_value(DomNode& node, std::string value) { node.value_ = std::move(value); }
    void set_checked(DomNode& node, bool checked) { node.checked_ = checked; }
    // An attribute the page script sets itself.
    static void set_attribute(DomNode& node, std::string_view name, std::string value);

    // HTML of the node's children, as innerHTML writes it: texts and
    // attribute values escaped, void elements without an end tag.
    static std::string inner_html(DomNode const& node);
    static std::string outer_html(DomNode const& node);

  private:
    void apply_one(Edit const& edit);
    void forget(DomNode& node);
    DomNode& element(DomId id, Edit const& edit);

    std::unordered_map<DomId, std::unique_ptr<DomNode>> nodes_;
    DomNode* main_;
    DomNode* head_;
};

} // namespace storvane::ui
