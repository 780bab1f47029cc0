#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "json/JsonReadError.h"
#include "ui/Edit.h"
#include "ui/HostEvent.h"
#include "ui/Mounted.h"
#include "ui/Node.h"
#include "ui/Scheduler.h"

namespace storvane::ui {

namespace detail {
class Anchor;
}

// Receives each batch of edits, in order (see Edit.h).
using EditSink = std::function<void(EditList const&)>;

// Holds the component tree of one window on the UI thread: mounts the root,
// renders the components whose signals were written (in one pass posted to
// the scheduler, parents before children), hands the host the edits of each
// pass, then runs the effects of the pass; and delivers the host's events to
// the handlers.
class Runtime {
  public:
    Runtime(Scheduler& scheduler, EditSink sink);
    ~Runtime();
    Runtime(Runtime const&) = delete;
    Runtime& operator=(Runtime const&) = delete;

    // A context every component can look up by its type; given before mount.
    template <class T> void provide_root(T value) {
        root_contexts_.push_back({&typeid(T), std::make_shared<T>(std::move(value))});
    }

    // Renders `root` into the host's root element and sends the first batch.
    void mount(Node root);

    // Runs the handler of the event's element; false when none listens.
    bool dispatch(HostEvent const& event);
    json::Status dispatch_json(std::string_view message);

    // The edits that build the tree as it stands, with the ids it has now,
    // into an empty page: for a host whose page lost its document (its
    // process ended) and has started again. Later batches follow on from it.
    EditList rebuild_page() const;

    Scheduler& scheduler() const { return scheduler_; }

    // ---- for hooks and signals ----
    void mark_dirty(detail::Instance& instance);
    void defer_effect(std::shared_ptr<detail::InstanceLink> link, std::move_only_function<void()>* effect);
    void* find_context(detail::Instance const* from, std::type_info const& type) const;
    TaskSet& tasks_of(detail::Instance& instance);

  private:
    struct PendingEffect {
        std::shared_ptr<detail::InstanceLink> link;
        std::move_only_function<void()>* effect;
    };

    void schedule_flush();
    void flush();
    void commit();

    Node render_output(detail::Instance& instance);
    void render(detail::Instance& instance, detail::Anchor const& end);
    std::unique_ptr<detail::Mounted> mount_node(Node&& node, detail::Mounted* parent, detail::Instance* owner,
                                                DomId dom_parent, bool in_svg, DomId before);
    void mount_element(detail::MountedElement& element, Node&& node, detail::Instance* owner);
    void patch(detail::Mounted& mounted, Node&& node, detail::Instance* owner, detail::Anchor const& anchor);
    void patch_element(detail::MountedElement& element, Node&& node, detail::Instance* owner);
    void reconcile(detail::Mounted& parent, std::vector<Node>&& next, detail::Instance* owner,
                   detail::Anchor const& end);
    void move_dom(detail::Mounted& mounted, DomId dom_parent, DomId before);
    void unmount(detail::Mounted& mounted, bool remove_dom);
    void unmount_instance(detail::Instance& instance);
    void emit(Edit edit) { edits_.push_back(std::move(edit)); }

    Scheduler& scheduler_;
    EditSink sink_;
    std::shared_ptr<TaskLife> life_;
    std::unique_ptr<detail::Mounted> root_;
    std::vector<detail::ContextEntry> root_contexts_;
    std::vector<std::shared_ptr<detail::InstanceLink>> dirty_;
    std::vector<PendingEffect> effects_;
    std::unordered_map<DomId, detail::MountedElement*> listening_;
    EditList edits_;
    DomId next_id_ = head_root + 1;
    bool flush_posted_ = false;
    bool flushing_ = false;
    bool stray_change_ = false;
};

} // namespace storvane::ui
