#include "ui/Runtime.h"

#include <algorithm>
#include <string>

#include "base/Try.h"
#include "ui/Anchor.h"
#include "ui/Fatal.h"
#include "ui/RenderScope.h"

namespace storvane::ui {

using namespace detail;

namespace {
// Passes of one flush before rendering is declared stuck: a component that
// writes a signal it reads while rendering would loop for ever.
constexpr int max_passes = 100;
} // namespace

Runtime::Runtime(Scheduler& scheduler, EditSink sink)
    : scheduler_(scheduler), sink_(std::move(sink)), life_(std::make_shared<TaskLife>()) {}

Runtime::~Runtime() {
    if (root_) unmount(*root_, false);
    life_->alive = false;
}

void Runtime::mount(Node root) {
    if (root_) fatal("a runtime mounts one root");
    root_ = std::make_unique<Mounted>(NodeKind::fragment);
    root_->dom_parent = main_root;
    std::vector<Node> list;
    list.push_back(std::move(root));
    flushing_ = true;
    reconcile(*root_, std::move(list), nullptr, Anchor::end());
    flushing_ = false;
    if (!dirty_.empty()) schedule_flush();
    commit();
}

void Runtime::mark_dirty(Instance& instance) {
    if (instance.dirty) return;
    instance.dirty = true;
    dirty_.push_back(instance.link);
    schedule_flush();
}

void Runtime::schedule_flush() {
    if (flush_posted_ || flushing_) return;
    flush_posted_ = true;
    scheduler_.core().post(life_, [this] { flush(); });
}

void Runtime::flush() {
    flush_posted_ = false;
    flushing_ = true;
    for (int pass = 0; !dirty_.empty(); ++pass) {
        if (pass == max_passes)
            fatal("rendering does not settle: a component writes a signal that it reads while rendering");
        auto batch = std::move(dirty_);
        dirty_.clear();
        std::erase_if(batch, [](auto const& link) { return link->instance == nullptr; });
        std::ranges::stable_sort(batch, {}, [](auto const& link) { return link->instance->depth; });
        for (auto const& link : batch) {
            // A parent rendered earlier in this pass may have rendered or
            // removed it already.
            Instance* instance = link->instance;
            if (instance && instance->dirty) render(*instance, Anchor::after(*instance));
        }
    }
    flushing_ = false;
    commit();
}

void Runtime::commit() {
    if (!edits_.empty()) {
        EditList batch;
        batch.swap(edits_);
        sink_(batch);
    }
    auto effects = std::move(effects_);
    effects_.clear();
    for (auto& pending : effects)
        if (pending.link->instance && *pending.effect) (*pending.effect)();
}

void Runtime::defer_effect(std::shared_ptr<InstanceLink> link, std::move_only_function<void()>* effect) {
    effects_.push_back({std::move(link), effect});
}

void* Runtime::find_context(Instance const* from, std::type_info const& type) const {
    for (Instance const* instance = from; instance; instance = instance->owner)
        for (auto const& entry : instance->contexts)
            if (*entry.type == type) return entry.value.get();
    for (auto const& entry : root_contexts_)
        if (*entry.type == type) return entry.value.get();
    return nullptr;
}

TaskSet& Runtime::tasks_of(Instance& instance) {
    if (!instance.tasks) instance.tasks = std::make_unique<TaskSet>(scheduler_.executor().shared_core());
    return *instance.tasks;
}

Node Runtime::render_output(Instance& instance) {
    instance.dirty = false;
    ++instance.link->stamp;
    instance.hook_cursor = 0;
    Node output;
    {
        RenderScope scope(instance);
        output = instance.props->render();
    }
    if (instance.hook_cursor != instance.hooks.size())
        fatal("component " + std::string(instance.props->name()) +
              " called fewer hooks than in its first render: hooks must run in the same order every time");
    return output;
}

void Runtime::render(Instance& instance, Anchor const& end) {
    std::vector<Node> output;
    output.push_back(render_output(instance));
    reconcile(instance, std::move(output), &instance, end);
}

void Runtime::unmount(Mounted& mounted, bool remove_dom) {
    switch (mounted.kind) {
    case NodeKind::text:
        if (remove_dom) emit({.op = EditOp::remove, .id = static_cast<MountedText&>(mounted).id});
        break;
    case NodeKind::element: {
        auto& element = static_cast<MountedElement&>(mounted);
        if (remove_dom) emit({.op = EditOp::remove, .id = element.id});
        if (!element.data.listeners.empty()) listening_.erase(element.id);
        for (auto& child : element.children)
            unmount(*child, false);
        break;
    }
    case NodeKind::head:
        // Its nodes are in the head, not under whatever is being removed.
        for (auto& child : mounted.children)
            unmount(*child, true);
        break;
    case NodeKind::fragment:
        for (auto& child : mounted.children)
            unmount(*child, remove_dom);
        break;
    case NodeKind::component:
        for (auto& child : mounted.children)
            unmount(*child, remove_dom);
        unmount_instance(static_cast<Instance&>(mounted));
        break;
    case NodeKind::empty:
        break;
    }
}

void Runtime::unmount_instance(Instance& instance) {
    if (instance.tasks) instance.tasks->cancel_all();
    for (auto hook = instance.hooks.rbegin(); hook != instance.hooks.rend(); ++hook)
        (*hook)->unmount();
    instance.link->instance = nullptr;
    instance.dirty = false;
    instance.contexts.clear();
}

bool Runtime::dispatch(HostEvent const& event) {
    auto found = listening_.find(event.id);
    if (found == listening_.end()) return false;
    MountedElement& element = *found->second;
    std::string value;
    if (event.change) {
        // A key typed before the page applied a value we set: that value is
        // what the field shows next, and the key is gone with it.
        if (event.writes != element.value_writes || !element.page_value) return false;
        if (!apply_value_change(*element.page_value, *event.change)) {
            // The two sides no longer agree on the field: ours goes to the
            // page again, and the change is refused as a message that does
            // not read.
            emit({.op = EditOp::set_value, .id = element.id, .value = *element.page_value});
            ++element.value_writes;
            schedule_flush();
            stray_change_ = true;
            return false;
        }
        value = *element.page_value;
        element.value_unsure = false;
    } else if (event.value) {
        element.page_value = *event.value;
        element.value_unsure = false;
        value = *event.value;
    }
    if (event.checked) element.page_checked = *event.checked;
    auto listener = std::ranges::find(element.data.listeners, event.type, &Listener::type);
    if (listener == element.data.listeners.end() || !listener->handler) return false;
    listener->handler(Event{event.type, std::move(value), event.checked.value_or(false)});
    return true;
}

json::Status Runtime::dispatch_json(std::string_view message) {
    auto event = SV_TRY(parse_host_event(message));
    stray_change_ = false;
    dispatch(event);
    if (stray_change_)
        return json::fail("the change to field " + std::to_string(event.id) + " does not fit its value");
    return {};
}

} // namespace storvane::ui
