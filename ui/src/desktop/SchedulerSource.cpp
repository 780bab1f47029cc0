#include "desktop/SchedulerSource.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <memory>

namespace storvane::desktop {

namespace {

// Work items one dispatch runs before the loop looks at its other sources
// again; the rest runs on the next turn.
constexpr std::size_t items_per_turn = 512;

struct UiSource {
    GSource base;
    ui::Scheduler* scheduler;
};

ui::Scheduler& scheduler_of(GSource* source) {
    return *reinterpret_cast<UiSource*>(source)->scheduler;
}

gboolean prepare(GSource* source, gint* timeout) {
    auto& scheduler = scheduler_of(source);
    if (scheduler.has_ready()) {
        *timeout = 0;
        return TRUE;
    }
    *timeout = -1;
    if (auto deadline = scheduler.next_deadline()) {
        // Rounded up: waking before the deadline would only poll again.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(*deadline - scheduler.now()).count();
        *timeout = static_cast<gint>(std::clamp<decltype(wait)>(wait, 0, INT_MAX));
    }
    return FALSE;
}

gboolean check(GSource* source) {
    return scheduler_of(source).has_ready();
}

gboolean dispatch(GSource* source, GSourceFunc, gpointer) {
    scheduler_of(source).run_ready(items_per_turn);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs ui_source_funcs = {prepare, check, dispatch, nullptr, nullptr, nullptr};

} // namespace

SchedulerSource::SchedulerSource(ui::Scheduler& scheduler, GMainContext* context)
    : scheduler_(scheduler), context_(g_main_context_ref(context ? context : g_main_context_default())),
      source_(g_source_new(&ui_source_funcs, sizeof(UiSource))) {
    reinterpret_cast<UiSource*>(source_)->scheduler = &scheduler_;
    g_source_set_name(source_, "storvane ui scheduler");
    // Below input, layout and drawing: a burst of UI work, however long, never
    // holds up the window's own events; GLib runs only the most urgent of the
    // sources that are ready.
    g_source_set_priority(source_, G_PRIORITY_DEFAULT_IDLE);
    g_source_attach(source_, context_);
    // A post on another thread may call the waker just after it is replaced:
    // the waker keeps its own reference to the context.
    std::shared_ptr<GMainContext> context_ref(g_main_context_ref(context_), g_main_context_unref);
    scheduler_.set_waker([context = std::move(context_ref)] { g_main_context_wakeup(context.get()); });
}

SchedulerSource::~SchedulerSource() {
    scheduler_.set_waker(nullptr);
    g_source_destroy(source_);
    g_source_unref(source_);
    g_main_context_unref(context_);
}

} // namespace storvane::desktop
