/*
 * Renders the sidebar box that tells the merchant whether the local agent server is running. One
 * flag, derived from the state, picks the dot's colour, the title and the hint together, so every
 * state other than available reads as unavailable; the endpoint is shown either way.
 */
#include "mcp/LocalMcpBox.h"

namespace storvane::mcp {

ui::Node LocalMcpBox(LocalMcpBoxProps const& props) {
    bool const available = props.state == LocalMcpState::available;
    return ui::el("div").cls("mx-3 mt-auto rounded-xl border border-white/10 bg-white/5 px-3 py-3")(
        ui::el("div").cls("flex items-center gap-2 text-xs font-medium text-emerald-100")(
            ui::el("span").cls(available ? "h-2 w-2 rounded-full bg-emerald-300"
                                         : "h-2 w-2 rounded-full bg-rose-300"),
            available ? "Local MCP available" : "Local MCP unavailable"),
        ui::el("p").cls("mt-1 break-all font-mono text-[10px] text-white/40")(props.endpoint),
        ui::el("p").cls("mt-1 text-[10px] text-white/35")(
            available ? "Available only while you are signed in"
                      : "Could not start: sign out and in again to retry"));
}

} // namespace storvane::mcp
