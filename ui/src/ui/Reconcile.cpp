// The keyed diff: brings the mounted tree in line with a new render and
// records the DOM edits that do the same in the page.

#include <algorithm>
#include <unordered_map>

#include "ui/Anchor.h"
#include "ui/Runtime.h"

namespace storvane::ui {

using namespace detail;

namespace {

DomId child_dom_parent(Mounted const& node) {
    if (node.kind == NodeKind::element) return static_cast<MountedElement const&>(node).id;
    if (node.kind == NodeKind::head) return head_root;
    return node.dom_parent;
}

bool child_in_svg(Mounted const& node) {
    if (node.kind == NodeKind::element) {
        auto const& element = static_cast<MountedElement const&>(node);
        return element.svg && element.data.tag != "foreignObject";
    }
    return node.kind != NodeKind::head && node.in_svg;
}

void collect_dom_roots(Mounted const& node, std::vector<DomId>& out) {
    switch (node.kind) {
    case NodeKind::text:
        out.push_back(static_cast<MountedText const&>(node).id);
        break;
    case NodeKind::element:
        out.push_back(static_cast<MountedElement const&>(node).id);
        break;
    case NodeKind::fragment:
    case NodeKind::component:
        for (auto const& child : node.children)
            collect_dom_roots(*child, out);
        break;
    case NodeKind::empty:
    case NodeKind::head:
        break;
    }
}

// Marks the entries of `sources` (old positions, -1 for new nodes) that form
// a longest increasing run: those keep their place, the others move.
std::vector<bool> longest_increasing(std::vector<long> const& sources) {
    std::vector<bool> keep(sources.size(), false);
    std::vector<std::size_t> tails;                 // index into sources of each run's last entry
    std::vector<long> previous(sources.size(), -1); // predecessor of each entry in its run
    for (std::size_t k = 0; k < sources.size(); ++k) {
        if (sources[k] < 0) continue;
        auto at = std::ranges::lower_bound(tails, sources[k], {}, [&](std::size_t t) { return sources[t]; });
        if (at != tails.begin()) previous[k] = static_cast<long>(*(at - 1));
        if (at == tails.end())
            tails.push_back(k);
        else
            *at = k;
    }
    for (long k = tails.empty() ? -1 : static_cast<long>(tails.back()); k >= 0;
         k = previous[static_cast<std::size_t>(k)])
        keep[static_cast<std::size_t>(k)] = true;
    return keep;
}

// A component given props equal to its own keeps its output. It takes the
// new props object all the same, and the old one goes with the node: the
// props of one render of a list were made one after the other and lie side
// by side, where those of its first mount are spread through the whole tree,
// so the next comparison of a long list reads memory in order.
bool keep_output(Instance& instance, Node& node) {
    if (instance.dirty || !instance.props->equals(NodeAccess::props(node))) return false;
    NodeAccess::swap_props(node, instance.props);
    return true;
}

// The same for any node: a component with unchanged props needs nothing
// more, and is settled here without the general patch.
bool kept_as_is(Mounted& mounted, Node& node) {
    return mounted.kind == NodeKind::component && keep_output(static_cast<Instance&>(mounted), node);
}

// How many rows ahead of the comparison of a long list its memory is asked
// for: the props of both nodes that far, the mounted node twice as far (its
// props pointer is read when they are asked for). The list then waits for
// memory once for many rows, not once per row: at 100,000 rows most of an
// update's time was that wait.
constexpr std::size_t fetch_distance = 24;

void fetch_ahead(Mounted const& far, Mounted const& near, Node const& near_new) {
    __builtin_prefetch(&far);
    __builtin_prefetch(reinterpret_cast<char const*>(&far) + 64);
    if (near.kind == NodeKind::component) __builtin_prefetch(static_cast<Instance const&>(near).props.get());
    if (near_new.kind() == NodeKind::component) __builtin_prefetch(&NodeAccess::props(near_new));
}

std::uint8_t wire_flags(Listener const& listener) {
    auto bits = static_cast<std::uint8_t>(listener.flags);
    return listener.handler ? bits : static_cast<std::uint8_t>(bits | report_nothing);
}

// The edits that make `node` again in an empty page, under `dom_parent`,
// in the order that mounting it sent them.
void rebuild(Mounted const& node, DomId dom_parent, EditList& out) {
    switch (node.kind) {
    case NodeKind::empty:
        break;
    case NodeKind::text: {
        auto const& text = static_cast<MountedText const&>(node);
        out.push_back({.op = EditOp::create_text, .id = text.id, .value = text.text});
        out.push_back({.op = EditOp::insert, .id = text.id, .parent = dom_parent});
        break;
    }
    case NodeKind::element: {
        auto const& element = static_cast<MountedElement const&>(node);
        out.push_back({.op = element.svg ? EditOp::create_svg_element : EditOp::create_element,
                       .id = element.id,
                       .name = element.data.tag});
        for (auto const& attr : element.data.attrs)
            out.push_back(
                {.op = EditOp::set_attribute, .id = element.id, .name = attr.name, .value = attr.value});
        for (auto const& listener : element.data.listeners)
            out.push_back({.op = EditOp::listen,
                           .id = element.id,
                           .bits = wire_flags(listener),
                           .name = std::string(event_type_name(listener.type))});
        for (auto const& child : element.children)
            rebuild(*child, element.id, out);
        // What the field held in the page, typed or set.
        element.value_writes = element.page_value ? 1 : 0;
        if (element.page_value)
            out.push_back({.op = EditOp::set_value, .id = element.id, .value = *element.page_value});
        if (element.page_checked)
            out.push_back({.op = EditOp::set_checked,
                           .id = element.id,
                           .bits = static_cast<std::uint8_t>(*element.page_checked)});
        out.push_back({.op = EditOp::insert, .id = element.id, .parent = dom_parent});
        break;
    }
    case NodeKind::head:
        for (auto const& child : node.children)
            rebuild(*child, head_root, out);
        break;
    case NodeKind::fragment:
    case NodeKind::component:
        for (auto const& child : node.children)
            rebuild(*child, dom_parent, out);
        break;
    }
}

// Whether the middle of a list (old[i, old_end) against next[i, new_end),
// its common head and tail set aside) differs by one node taken from one end
// and put at the other: a row that moves to the top or the bottom. Found in
// one pass, without a map of the keys or the longest run of the whole list;
// fills `sources` (the old position of each new node) and `keep` (all but
// the moved node stay where they are).
template <class Same>
bool one_moved(Children const& old, std::size_t i, std::size_t old_end, std::vector<Node> const& next,
               std::size_t new_end, Same const& same, std::vector<long>& sources, std::vector<bool>& keep) {
    std::size_t const count = old_end - i;
    if (count < 2 || count != new_end - i) return false;
    auto shifted = [&](std::size_t moved_from, std::size_t moved_to, long shift) {
        if (!same(*old[i + moved_from], next[i + moved_to])) return false;
        for (std::size_t k = 0; k < count; ++k)
            if (k != moved_to &&
                !same(*old[static_cast<std::size_t>(static_cast<long>(i + k) + shift)], next[i + k]))
                return false;
        for (std::size_t k = 0; k < count; ++k)
            sources[k] = static_cast<long>(
                k == moved_to ? i + moved_from : static_cast<std::size_t>(static_cast<long>(i + k) + shift));
        keep.assign(count, true);
        keep[moved_to] = false;
        return true;
    };
    return shifted(count - 1, 0, -1) || shifted(0, count - 1, +1);
}

// Matches the rest of a list in general: keyed nodes by key, unkeyed ones in
// order by type. `sources` gets the old position of each new node, -1 for
// one to be made.
template <class Same>
void match_rest(Children const& old, std::size_t i, std::size_t old_end, std::vector<Node> const& next,
                std::size_t new_end, Same const& same, std::vector<long>& sources) {
    struct KeyHash {
        std::size_t operator()(Key const* key) const { return key->hash(); }
    };
    struct KeyEqual {
        bool operator()(Key const* a, Key const* b) const { return *a == *b; }
    };
    std::unordered_map<Key const*, std::size_t, KeyHash, KeyEqual> keyed;
    std::vector<std::size_t> unkeyed;
    for (std::size_t k = i; k < old_end; ++k) {
        if (old[k]->key.empty())
            unkeyed.push_back(k);
        else
            keyed.emplace(&old[k]->key, k);
    }
    std::vector<bool> used(old_end - i, false);
    std::size_t cursor = 0;
    for (std::size_t j = i; j < new_end; ++j) {
        Node const& node = next[j];
        if (Key const& key = NodeAccess::key(node); !key.empty()) {
            auto found = keyed.find(&key);
            if (found != keyed.end() && !used[found->second - i] && same(*old[found->second], node)) {
                used[found->second - i] = true;
                sources[j - i] = static_cast<long>(found->second);
            }
            continue;
        }
        for (std::size_t c = cursor; c < unkeyed.size(); ++c) {
            std::size_t k = unkeyed[c];
            if (!used[k - i] && same(*old[k], node)) {
                used[k - i] = true;
                sources[j - i] = static_cast<long>(k);
                cursor = c + 1;
                break;
            }
        }
    }
}

} // namespace

EditList Runtime::rebuild_page() const {
    EditList edits;
    if (root_) rebuild(*root_, main_root, edits);
    return edits;
}

std::unique_ptr<Mounted> Runtime::mount_node(Node&& node, Mounted* parent, Instance* owner, DomId dom_parent,
                                             bool in_svg, DomId before) {
    std::unique_ptr<Mounted> mounted;
    switch (node.kind_) {
    case NodeKind::empty:
        mounted = std::make_unique<Mounted>(NodeKind::empty);
        break;
    case NodeKind::text: {
        auto text = std::make_unique<MountedText>();
        text->id = next_id_++;
        text->text = std::move(node.text_);
        emit({.op = EditOp::create_text, .id = text->id, .value = text->text});
        emit({.op = EditOp::insert, .id = text->id, .parent = dom_parent, .before = before});
        mounted = std::move(text);
        break;
    }
    case NodeKind::element: {
        auto element = std::make_unique<MountedElement>();
        element->id = next_id_++;
        element->svg = in_svg || node.element_->tag == "svg";
        element->parent = parent;
        element->dom_parent = dom_parent;
        element->in_svg = in_svg;
        mount_element(*element, std::move(node), owner);
        emit({.op = EditOp::insert, .id = element->id, .parent = dom_parent, .before = before});
        mounted = std::move(element);
        break;
    }
    case NodeKind::fragment:
    case NodeKind::head: {
        mounted = std::make_unique<Mounted>(node.kind_);
        mounted->parent = parent;
        mounted->dom_parent = dom_parent;
        mounted->in_svg = in_svg;
        bool head = node.kind_ == NodeKind::head;
        for (auto& child : node.children_)
            mounted->children.push_back(mount_node(std::move(child), mounted.get(), owner,
                                                   head ? head_root : dom_parent, head ? false : in_svg,
                                                   head ? 0 : before));
        break;
    }
    case NodeKind::component: {
        auto instance = std::make_unique<Instance>();
        instance->runtime = this;
        instance->owner = owner;
        instance->depth = owner ? owner->depth + 1 : 0;
        instance->props = node.take_component();
        instance->link = std::make_shared<InstanceLink>(instance.get());
        instance->parent = parent;
        instance->dom_parent = dom_parent;
        instance->in_svg = in_svg;
        instance->key = std::move(node.key_);
        Node output = render_output(*instance);
        instance->children.push_back(
            mount_node(std::move(output), instance.get(), instance.get(), dom_parent, in_svg, before));
        return instance;
    }
    }
    mounted->key = std::move(node.key_);
    mounted->parent = parent;
    mounted->dom_parent = dom_parent;
    mounted->in_svg = in_svg;
    return mounted;
}

void Runtime::mount_element(MountedElement& element, Node&& node, Instance* owner) {
    ElementData& data = *node.element_;
    emit({.op = element.svg ? EditOp::create_svg_element : EditOp::create_element,
          .id = element.id,
          .name = data.tag});
    for (auto const& attr : data.attrs)
        emit({.op = EditOp::set_attribute, .id = element.id, .name = attr.name, .value = attr.value});
    for (auto const& listener : data.listeners)
        emit({.op = EditOp::listen,
              .id = element.id,
              .bits = wire_flags(listener),
              .name = std::string(event_type_name(listener.type))});
    bool svg = child_in_svg(element);
    for (auto& child : data.children)
        element.children.push_back(mount_node(std::move(child), &element, owner, element.id, svg, 0));
    data.children.clear();
    // After the children: a select takes its value only once its options exist.
    if (data.value) {
        emit({.op = EditOp::set_value, .id = element.id, .value = *data.value});
        ++element.value_writes;
        element.page_value = data.value;
    }
    if (data.checked) {
        emit({.op = EditOp::set_checked, .id = element.id, .bits = static_cast<std::uint8_t>(*data.checked)});
        element.page_checked = data.checked;
    }
    element.data = std::move(data);
    if (!element.data.listeners.empty()) listening_[element.id] = &element;
}

void Runtime::patch(Mounted& mounted, Node&& node, Instance* owner, Anchor const& anchor) {
    switch (mounted.kind) {
    case NodeKind::empty:
        break;
    case NodeKind::text: {
        auto& text = static_cast<MountedText&>(mounted);
        if (text.text != node.text_) {
            text.text = std::move(node.text_);
            emit({.op = EditOp::set_text, .id = text.id, .value = text.text});
        }
        break;
    }
    case NodeKind::element:
        patch_element(static_cast<MountedElement&>(mounted), std::move(node), owner);
        break;
    case NodeKind::fragment:
        reconcile(mounted, std::move(node.children_), owner, anchor);
        break;
    case NodeKind::head:
        reconcile(mounted, std::move(node.children_), owner, Anchor::end());
        break;
    case NodeKind::component: {
        auto& instance = static_cast<Instance&>(mounted);
        if (keep_output(instance, node)) break;
        instance.props = node.take_component();
        render(instance, anchor);
        break;
    }
    }
}

void Runtime::patch_element(MountedElement& element, Node&& node, Instance* owner) {
    ElementData& next = *node.element_;
    ElementData& last = element.data;

    for (auto const& attr : next.attrs) {
        auto old = std::ranges::find(last.attrs, attr.name, &Attr::name);
        if (old == last.attrs.end() || old->value != attr.value)
            emit({.op = EditOp::set_attribute, .id = element.id, .name = attr.name, .value = attr.value});
    }
    for (auto const& attr : last.attrs)
        if (std::ranges::find(next.attrs, attr.name, &Attr::name) == next.attrs.end())
            emit({.op = EditOp::remove_attribute, .id = element.id, .name = attr.name});

    // Handlers are new functions on every render; only a change of the event
    // types or their flags concerns the page.
    for (auto const& listener : next.listeners) {
        auto old = std::ranges::find(last.listeners, listener.type, &Listener::type);
        if (old == last.listeners.end() || wire_flags(*old) != wire_flags(listener))
            emit({.op = EditOp::listen,
                  .id = element.id,
                  .bits = wire_flags(listener),
                  .name = std::string(event_type_name(listener.type))});
    }
    for (auto const& listener : last.listeners)
        if (std::ranges::find(next.listeners, listener.type, &Listener::type) == next.listeners.end())
            emit({.op = EditOp::unlisten,
                  .id = element.id,
                  .name = std::string(event_type_name(listener.type))});

    reconcile(element, std::move(next.children), owner, Anchor::end());

    // A controlled value goes to the page only when the rendered value
    // changed, and not when the page already shows it (the user typed it).
    if (next.value && next.value != last.value) {
        if (element.page_value != next.value || element.value_unsure) {
            emit({.op = EditOp::set_value, .id = element.id, .value = *next.value});
            ++element.value_writes;
            element.value_unsure = false;
        }
        element.page_value = next.value;
    }
    if (next.checked && next.checked != last.checked) {
        if (element.page_checked != next.checked)
            emit({.op = EditOp::set_checked,
                  .id = element.id,
                  .bits = static_cast<std::uint8_t>(*next.checked)});
        element.page_checked = next.checked;
    }
    // A render that stops controlling a property clears it, rather than
    // leaving what the last controlled value or the user's last change put
    // there: the value goes back to the `value` attribute (or empty), the
    // check to the `checked` attribute. What the page holds from then on is
    // unknown (an uncontrolled field need not report its events), so a later
    // control writes its value whatever it is.
    if (!next.value && last.value) {
        auto initial = std::ranges::find(next.attrs, std::string_view("value"), &Attr::name);
        element.page_value = initial == next.attrs.end() ? std::string() : initial->value;
        emit({.op = EditOp::set_value, .id = element.id, .value = *element.page_value});
        ++element.value_writes;
        element.value_unsure = true;
    }
    if (!next.checked && last.checked) {
        bool const initial =
            std::ranges::find(next.attrs, std::string_view("checked"), &Attr::name) != next.attrs.end();
        emit({.op = EditOp::set_checked, .id = element.id, .bits = static_cast<std::uint8_t>(initial)});
        element.page_checked = std::nullopt;
    }

    bool listened = !last.listeners.empty();
    last.attrs = std::move(next.attrs);
    last.listeners = std::move(next.listeners);
    last.value = std::move(next.value);
    last.checked = next.checked;
    if (!last.listeners.empty())
        listening_[element.id] = &element;
    else if (listened)
        listening_.erase(element.id);
}

void Runtime::reconcile(Mounted& parent, std::vector<Node>&& next, Instance* owner, Anchor const& end) {
    Children& old = parent.children;
    DomId const dom_parent = child_dom_parent(parent);
    bool const svg = child_in_svg(parent);
    // Whether a new node continues a mounted one (and so keeps its state).
    auto same = [](Mounted const& m, Node const& n) {
        if (m.kind != n.kind_ || m.key != n.key_) return false;
        if (n.kind_ == NodeKind::element)
            return static_cast<MountedElement const&>(m).data.tag == n.element_->tag;
        if (n.kind_ == NodeKind::component)
            return static_cast<Instance const&>(m).props->type() == n.component_->type();
        return true;
    };

    std::size_t i = 0;
    std::size_t old_end = old.size();
    std::size_t new_end = next.size();

    std::size_t const near = fetch_distance;
    std::size_t const far = 2 * fetch_distance;
    // Common head and tail: patched where they stand (a component whose props
    // are unchanged needs nothing: the common case of a long list rendered
    // again for the change of one row). Each new node is dropped as soon as
    // it has been compared, while it is still in the cache: a later pass over
    // a long list would fetch every one of them from memory again.
    while (i < old_end && i < new_end && same(*old[i], next[i])) {
        if (i + far < old_end && i + near < new_end)
            fetch_ahead(*old[i + far], *old[i + near], next[i + near]);
        if (!kept_as_is(*old[i], next[i]))
            patch(*old[i], std::move(next[i]), owner, Anchor::in_list(old, i + 1, end));
        next[i].clear();
        ++i;
    }
    while (i < old_end && i < new_end && same(*old[old_end - 1], next[new_end - 1])) {
        if (old_end > i + far && new_end > i + near)
            fetch_ahead(*old[old_end - 1 - far], *old[old_end - 1 - near], next[new_end - 1 - near]);
        if (!kept_as_is(*old[old_end - 1], next[new_end - 1]))
            patch(*old[old_end - 1], std::move(next[new_end - 1]), owner, Anchor::in_list(old, old_end, end));
        next[new_end - 1].clear();
        --old_end;
        --new_end;
    }
    if (i == old_end && i == new_end) return;

    Children middle(new_end - i);
    if (i == old_end) {
        DomId before = Anchor::in_list(old, old_end, end).resolve();
        for (std::size_t j = i; j < new_end; ++j)
            middle[j - i] = mount_node(std::move(next[j]), &parent, owner, dom_parent, svg, before);
    } else if (i == new_end) {
        for (std::size_t k = i; k < old_end; ++k)
            unmount(*old[k], true);
    } else {
        std::vector<long> sources(new_end - i, -1);
        std::vector<bool> keep;
        if (!one_moved(old, i, old_end, next, new_end, same, sources, keep)) {
            match_rest(old, i, old_end, next, new_end, same, sources);
            std::vector<bool> used(old_end - i, false);
            for (long source : sources)
                if (source >= 0) used[static_cast<std::size_t>(source) - i] = true;
            for (std::size_t k = i; k < old_end; ++k)
                if (!used[k - i]) unmount(*old[k], true);
            // Nodes on the longest run of unchanged order stay where they are.
            keep = longest_increasing(sources);
        }

        // From the back: each node goes before the one placed after it, found
        // only for a node that is moved or made (a row that stays in its
        // place costs its comparison and nothing more).
        auto const after_middle = Anchor::in_list(old, old_end, end);
        for (std::size_t j = new_end; j-- > i;) {
            std::size_t at = j - i;
            auto const anchor = Anchor::in_list(middle, at + 1, after_middle);
            if (sources[at] < 0) {
                middle[at] =
                    mount_node(std::move(next[j]), &parent, owner, dom_parent, svg, anchor.resolve());
            } else {
                auto& moved = old[static_cast<std::size_t>(sources[at])];
                patch(*moved, std::move(next[j]), owner, anchor);
                if (!keep[at]) move_dom(*moved, dom_parent, anchor.resolve());
                middle[at] = std::move(moved);
            }
            next[j].clear();
        }
    }

    if (middle.size() == old_end - i) {
        std::ranges::move(middle, old.begin() + static_cast<long>(i));
        return;
    }
    Children result;
    result.reserve(i + middle.size() + (old.size() - old_end));
    for (std::size_t k = 0; k < i; ++k)
        result.push_back(std::move(old[k]));
    for (auto& node : middle)
        result.push_back(std::move(node));
    for (std::size_t k = old_end; k < old.size(); ++k)
        result.push_back(std::move(old[k]));
    old = std::move(result);
}

void Runtime::move_dom(Mounted& mounted, DomId dom_parent, DomId before) {
    std::vector<DomId> roots;
    collect_dom_roots(mounted, roots);
    for (DomId id : roots)
        emit({.op = EditOp::insert, .id = id, .parent = dom_parent, .before = before});
}

} // namespace storvane::ui
