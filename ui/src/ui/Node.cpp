#include "ui/Node.h"

#include <algorithm>
#include <string>

#include "ui/Component.h"
#include "ui/Fatal.h"
#include "ui/Markup.h"

namespace storvane::ui {

Node::Node(Element&& element) noexcept : Node(std::move(element.node_)) {}

void Node::become(NodeKind kind) {
    switch (kind) {
    case NodeKind::text:
        new (&text_) std::string();
        break;
    case NodeKind::fragment:
    case NodeKind::head:
        new (&children_) std::vector<Node>();
        break;
    case NodeKind::element:
        element_ = new ElementData();
        break;
    case NodeKind::component:
        component_ = nullptr;
        break;
    case NodeKind::empty:
        break;
    }
    kind_ = kind;
}

void Node::clear() noexcept {
    switch (kind_) {
    case NodeKind::text:
        text_.~basic_string();
        break;
    case NodeKind::fragment:
    case NodeKind::head:
        children_.~vector();
        break;
    case NodeKind::element:
        delete element_;
        break;
    case NodeKind::component:
        delete component_;
        break;
    case NodeKind::empty:
        break;
    }
    kind_ = NodeKind::empty;
}

std::unique_ptr<detail::ComponentProps> Node::take_component() {
    return std::unique_ptr<detail::ComponentProps>(std::exchange(component_, nullptr));
}

void Node::take(Node&& other) noexcept {
    switch (other.kind_) {
    case NodeKind::text:
        new (&text_) std::string(std::move(other.text_));
        break;
    case NodeKind::fragment:
    case NodeKind::head:
        new (&children_) std::vector<Node>(std::move(other.children_));
        break;
    case NodeKind::element:
        element_ = std::exchange(other.element_, nullptr);
        break;
    case NodeKind::component:
        component_ = std::exchange(other.component_, nullptr);
        break;
    case NodeKind::empty:
        break;
    }
    kind_ = other.kind_;
}

Node text(std::string content) {
    Node node;
    node.become(NodeKind::text);
    node.text_ = std::move(content);
    return node;
}

Node fragment(std::vector<Node> children) {
    Node node;
    node.become(NodeKind::fragment);
    node.children_ = std::move(children);
    return node;
}

Node in_head(Node child) {
    Node node;
    node.become(NodeKind::head);
    node.children_.push_back(std::move(child));
    return node;
}

namespace detail {

Node NodeAccess::component(std::unique_ptr<ComponentProps> props) {
    Node node;
    node.become(NodeKind::component);
    node.component_ = props.release();
    return node;
}

void NodeAccess::swap_props(Node& node, std::unique_ptr<ComponentProps>& props) {
    ComponentProps* given = props.release();
    props.reset(std::exchange(node.component_, given));
}

std::string component_name_from(std::string_view pretty_function) {
    // "... [with auto Fn = Counter]" or "... = ns::Counter; ...]"
    auto start = pretty_function.find("Fn = ");
    if (start == std::string_view::npos) return std::string(pretty_function);
    start += 5;
    auto end = pretty_function.find_first_of(";]", start);
    return std::string(pretty_function.substr(start, end - start));
}

} // namespace detail

Element::Element(std::string_view tag) {
    if (!is_allowed_tag(tag)) fatal("element tag \"" + std::string(tag) + "\" is not allowed");
    node_.become(NodeKind::element);
    node_.element_->tag = std::string(tag);
}

Element& Element::attr(std::string_view name, std::string_view value) & {
    if (!is_allowed_attribute_name(name))
        fatal("attribute \"" + std::string(name) + "\" is not allowed: event handlers go through on(...)");
    if (is_url_attribute(name) && !is_safe_url(value)) return *this;
    auto& attrs = node_.element_->attrs;
    auto found = std::ranges::find(attrs, name, &Attr::name);
    if (found != attrs.end())
        found->value = std::string(value);
    else
        attrs.push_back({std::string(name), std::string(value)});
    return *this;
}

Element& Element::value(std::string value) & {
    node_.element_->value = std::move(value);
    return *this;
}

Element& Element::checked(bool checked) & {
    node_.element_->checked = checked;
    return *this;
}

Element& Element::listen(EventType type, EventHandler handler, EventFlags flags) {
    auto& listeners = node_.element_->listeners;
    auto found = std::ranges::find(listeners, type, &Listener::type);
    if (found != listeners.end())
        *found = {type, flags, std::move(handler)};
    else
        listeners.push_back({type, flags, std::move(handler)});
    return *this;
}

} // namespace storvane::ui
