/*
 * Draws the toasts of the manager found in the context, in list order. Reading the list while
 * rendering subscribes this component, so pushes and timed removals redraw it.
 */
#include "toast/ToastViewport.h"

#include <string>
#include <vector>

#include "toast/ToastManager.h"
#include "ui/Hooks.h"

namespace storvane::toast {

ui::Node ToastViewport() {
    auto const& manager = ui::use_context<ToastManager>();
    std::vector<ui::Node> notices;
    for (auto const& toast : manager.toasts().get()) {
        // Keyed by id, so a notice keeps its identity when an older one above it goes.
        notices.push_back(
            ui::el("div")
                .key(std::to_string(toast.id))
                .cls("rounded-xl border border-red-200 bg-white px-4 py-3 text-sm text-red-700 shadow-lg")(
                    toast.message));
    }
    return ui::el("aside").cls(
        "fixed right-5 top-5 z-50 flex w-[min(24rem,calc(100vw-2.5rem))] flex-col gap-3")(std::move(notices));
}

} // namespace storvane::toast
