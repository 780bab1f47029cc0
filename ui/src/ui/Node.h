#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "ui/Event.h"
#include "ui/Key.h"

namespace storvane::ui {

// The id of a DOM node in the host protocol.
using DomId = std::uint32_t;

using EventHandler = std::move_only_function<void(Event const&)>;

enum class NodeKind : std::uint8_t { empty, text, element, fragment, component, head };

struct Attr {
    std::string name;
    std::string value;
    friend bool operator==(Attr const&, Attr const&) = default;
};

// A handler without a function only applies its flags in the page (a click
// that must not reach the enclosing elements, say) and sends nothing back.
struct Listener {
    EventType type = EventType::click;
    EventFlags flags = EventFlags::none;
    EventHandler handler;
};

class Node;

struct ElementData {
    std::string tag;
    std::vector<Attr> attrs;
    std::vector<Listener> listeners;
    // Controlled properties: written to the page only when the rendered
    // value changes, so typing in the field is never undone.
    std::optional<std::string> value;
    std::optional<bool> checked;
    std::vector<Node> children;
};

namespace detail {
class ComponentProps;
struct NodeAccess;
} // namespace detail

class Element;

// One piece of a component's output: nothing, a text, an element, a
// fragment of several nodes, a component with its props, or nodes placed in
// the document head. Nodes are built anew on every render and moved, never
// copied.
class Node {
  public:
    Node() noexcept {}
    Node(Element&& element) noexcept;
    Node(Node&& other) noexcept : key_(std::move(other.key_)) { take(std::move(other)); }
    Node& operator=(Node&& other) noexcept {
        if (this != &other) {
            clear();
            key_ = std::move(other.key_);
            take(std::move(other));
        }
        return *this;
    }
    ~Node() { clear(); }

    // The identity of the node among its siblings: a node whose key changes is
    // removed and created afresh, with new state; keyed siblings keep their
    // state however they are reordered.
    Node& key(std::string key) & { return key_as(Key(std::move(key))); }
    Node&& key(std::string key) && { return std::move(key_as(Key(std::move(key)))); }
    template <std::integral I> Node& key(I key) & { return key_as(Key(key)); }
    template <std::integral I> Node&& key(I key) && { return std::move(key_as(Key(key))); }

    NodeKind kind() const { return kind_; }

  private:
    friend class Element;
    friend class Runtime;
    friend struct detail::NodeAccess;
    friend Node text(std::string content);
    friend Node fragment(std::vector<Node> children);
    friend Node in_head(Node child);

    Node& key_as(Key key) {
        key_ = std::move(key);
        return *this;
    }
    // Makes a node that is still empty a fresh node of `kind`.
    void become(NodeKind kind);
    void clear() noexcept;
    // Moves the other node's content (not its key); the other is left as an
    // empty shell of its kind.
    void take(Node&& other) noexcept;
    std::unique_ptr<detail::ComponentProps> take_component();

    // Nodes are built and dropped by the thousand on every render of a long
    // list: one member per kind, sharing storage.
    NodeKind kind_ = NodeKind::empty;
    Key key_;
    union {
        std::string text_;                  // text
        std::vector<Node> children_;        // fragment, head
        ElementData* element_;              // element, owned; holds its children
        detail::ComponentProps* component_; // component, owned
    };
};

Node text(std::string content);
inline Node nothing() {
    return Node();
}
Node fragment(std::vector<Node> children);
// Places `child` in the document head instead of here (a stylesheet link).
Node in_head(Node child);

namespace detail {

struct NodeAccess {
    static Node component(std::unique_ptr<ComponentProps> props);
    static ComponentProps const& props(Node const& node) { return *node.component_; }
    static Key const& key(Node const& node) { return node.key_; }
    // Exchanges a component node's props with `props`.
    static void swap_props(Node& node, std::unique_ptr<ComponentProps>& props);
};

template <class> inline constexpr bool unsupported_child = false;

// Children are nodes, texts (always text nodes, never markup), numbers
// written in decimal, lists of nodes (kept together as a fragment) and
// optional nodes.
template <class T> void append_child(std::vector<Node>& out, T&& child) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::same_as<U, Node> || std::same_as<U, Element> || std::same_as<U, std::vector<Node>> ||
                  std::same_as<U, std::optional<Node>>) {
        static_assert(!std::is_lvalue_reference_v<T>,
                      "nodes are moved into their parent: pass std::move(node)");
        if constexpr (std::same_as<U, std::vector<Node>>)
            out.push_back(fragment(std::move(child)));
        else if constexpr (std::same_as<U, std::optional<Node>>)
            out.push_back(child ? std::move(*child) : Node());
        else
            out.emplace_back(std::move(child));
    } else if constexpr (std::same_as<U, std::string>) {
        out.push_back(text(std::forward<T>(child)));
    } else if constexpr (std::convertible_to<T, std::string_view>) {
        out.push_back(text(std::string(std::string_view(child))));
    } else if constexpr (std::integral<U> && !std::same_as<U, bool> && !std::same_as<U, char>) {
        out.push_back(text(std::to_string(child)));
    } else {
        static_assert(unsupported_child<U>, "a child is a node, a text, an integer or a list of nodes");
    }
}

EventHandler to_handler(auto handler) {
    using F = decltype(handler);
    if constexpr (std::invocable<F&, Event const&>)
        return EventHandler(std::move(handler));
    else
        return [handler = std::move(handler)](Event const&) mutable { handler(); };
}

} // namespace detail

template <class... Children> Node fragment(Children&&... children) {
    std::vector<Node> list;
    list.reserve(sizeof...(Children));
    (detail::append_child(list, std::forward<Children>(children)), ...);
    return fragment(std::move(list));
}

// A boolean attribute for a scrolling element that reads like a chat: the
// page shows its end when it appears and keeps it in view as content is
// added, as long as the reader has not scrolled back.
//   el("div").cls("min-h-0 flex-1 overflow-y-auto").flag(follow_end)(messages)
inline constexpr std::string_view follow_end = "data-follow-end";

// An attribute, given the value "true", for the panel of a dialog that
// holds the keyboard while it is shown, as its backdrop holds the mouse:
// the hosts move the focus to its first field (else its first button) when
// it appears, keep Tab and Shift+Tab cycling inside it, turn Escape into
// its `cancel` event, and give the focus back to where it was when the
// dialog goes. The topmost (last in the document) of several holds it.
//   el("section").attr(modal, "true").on(EventType::cancel, close)(...)
inline constexpr std::string_view modal = "aria-modal";

// An element under construction:
//   el("button").cls("rounded-lg px-3 py-2").on_click([count] { ... })("Add")
// Class strings are written whole, as literals, so that the stylesheet's
// scanner finds them in the source.
class Element {
  public:
    explicit Element(std::string_view tag);

    Element& cls(std::string_view classes) & { return attr("class", classes); }
    Element&& cls(std::string_view classes) && { return std::move(cls(classes)); }

    // A value with an unsafe URL in a URL attribute is left out.
    Element& attr(std::string_view name, std::string_view value) &;
    Element&& attr(std::string_view name, std::string_view value) && { return std::move(attr(name, value)); }

    // A boolean attribute (disabled, required, ...): present when `on`.
    Element& flag(std::string_view name, bool on = true) & { return on ? attr(name, "") : *this; }
    Element&& flag(std::string_view name, bool on = true) && { return std::move(flag(name, on)); }

    Element& key(std::string key) & {
        node_.key_as(Key(std::move(key)));
        return *this;
    }
    Element&& key(std::string key) && { return std::move(this->key(std::move(key))); }
    template <std::integral I> Element& key(I key) & {
        node_.key_as(Key(key));
        return *this;
    }
    template <std::integral I> Element&& key(I key) && { return std::move(this->key(key)); }

    // Controlled value of an input, text area or select, and checked state.
    Element& value(std::string value) &;
    Element&& value(std::string value) && { return std::move(this->value(std::move(value))); }
    Element& checked(bool checked) &;
    Element&& checked(bool checked) && { return std::move(this->checked(checked)); }

    // A handler takes `Event const&` or nothing; `flags` are applied by the page.
    template <class F> Element& on(EventType type, F handler, EventFlags flags = EventFlags::none) & {
        return listen(type, detail::to_handler(std::move(handler)), flags);
    }
    template <class F> Element&& on(EventType type, F handler, EventFlags flags = EventFlags::none) && {
        return std::move(on(type, std::move(handler), flags));
    }
    Element& on(EventType type, EventFlags flags) & { return listen(type, nullptr, flags); }
    Element&& on(EventType type, EventFlags flags) && { return std::move(on(type, flags)); }

    // A click that only applies its flags: el("section").on_click(stop_propagation)
    Element& on_click(EventFlags flags) & { return on(EventType::click, flags); }
    Element&& on_click(EventFlags flags) && { return std::move(on(EventType::click, flags)); }
    template <class F> Element& on_click(F&& handler, EventFlags flags = EventFlags::none) & {
        return on(EventType::click, std::forward<F>(handler), flags);
    }
    template <class F> Element&& on_click(F&& handler, EventFlags flags = EventFlags::none) && {
        return std::move(on(EventType::click, std::forward<F>(handler), flags));
    }
    // A control that acts at once on its row (deletes it, moves it, sends
    // its command): only the first click of a double click reaches it, the
    // second being meant for what lay under the pointer before the row
    // moved, and one double click sending one command.
    template <class F> Element& on_single_click(F&& handler) & {
        return on(EventType::click, std::forward<F>(handler), single_click);
    }
    template <class F> Element&& on_single_click(F&& handler) && {
        return std::move(on(EventType::click, std::forward<F>(handler), single_click));
    }
    template <class F> Element& on_input(F&& handler, EventFlags flags = EventFlags::none) & {
        return on(EventType::input, std::forward<F>(handler), flags);
    }
    template <class F> Element&& on_input(F&& handler, EventFlags flags = EventFlags::none) && {
        return std::move(on(EventType::input, std::forward<F>(handler), flags));
    }
    template <class F> Element& on_change(F&& handler, EventFlags flags = EventFlags::none) & {
        return on(EventType::change, std::forward<F>(handler), flags);
    }
    template <class F> Element&& on_change(F&& handler, EventFlags flags = EventFlags::none) && {
        return std::move(on(EventType::change, std::forward<F>(handler), flags));
    }
    // The user left the field (its own event: it does not bubble).
    template <class F> Element& on_blur(F&& handler) & {
        return on(EventType::blur, std::forward<F>(handler));
    }
    template <class F> Element&& on_blur(F&& handler) && {
        return std::move(on(EventType::blur, std::forward<F>(handler)));
    }
    template <class F> Element& on_submit(F&& handler, EventFlags flags = EventFlags::none) & {
        return on(EventType::submit, std::forward<F>(handler), flags);
    }
    template <class F> Element&& on_submit(F&& handler, EventFlags flags = EventFlags::none) && {
        return std::move(on(EventType::submit, std::forward<F>(handler), flags));
    }

    // Appends children: el("p")("Count: ", count)
    template <class... Children> Element& operator()(Children&&... children) & {
        (detail::append_child(node_.element_->children, std::forward<Children>(children)), ...);
        return *this;
    }
    template <class... Children> Element&& operator()(Children&&... children) && {
        return std::move((*this)(std::forward<Children>(children)...));
    }

  private:
    friend class Node;

    Element& listen(EventType type, EventHandler handler, EventFlags flags);

    Node node_;
};

inline Element el(std::string_view tag) {
    return Element(tag);
}

} // namespace storvane::ui
