#include "main/SessionRestoring.h"

namespace storvane::main {

ui::Node SessionRestoring() {
    return ui::el("section").cls("flex min-h-screen items-center justify-center bg-[#173f30] text-white")(
        ui::el("div").cls("text-center")(
            ui::el("div").cls("mx-auto h-9 w-9 animate-pulse rounded-2xl bg-emerald-200/20"),
            ui::el("p").cls("mt-5 text-xs font-semibold tracking-[.24em] text-emerald-100/70")("STOV"),
            ui::el("p").cls("mt-2 text-sm text-white/55")("Restoring your workspace…")));
}

} // namespace storvane::main
