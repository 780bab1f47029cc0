/*
 * Draws one certification application with a row, header line and card of its own, as it has no
 * is_own side to choose and its column fills the row up to 82%. The qualification is turned into a
 * title and a detail text first, and both experience and materials keep their line breaks.
 */
#include "conversations/CertificationApplicationBubble.h"

#include "workspace/SharedRows.h"

namespace storvane::conversations {

ui::Node CertificationApplicationBubble(CertificationApplicationBubbleProps const& props) {
    auto const& application = props.application;
    auto const label = workspace::provider_qualification_label(application.qualification);
    // Stays an empty node when the application has no materials, so the card can take it as its
    // last child in either case. Only presence is tested, not whether the text is empty.
    ui::Node materials;
    if (application.supporting_materials)
        materials = ui::el("div").cls("mt-4 border-t border-violet-200 pt-3")(
            ui::el("p").cls("text-xs font-medium text-violet-800")("Supporting materials"),
            ui::el("p").cls("mt-1 whitespace-pre-line text-xs leading-5 text-stone-600")(
                *application.supporting_materials));
    return ui::el("div").cls("flex justify-start")(ui::el("div").cls("w-full max-w-[82%]")(
        ui::el("p").cls("mb-1 text-[11px] text-stone-400")(props.sender_label + " · " + props.sent_time),
        ui::el("div").cls("rounded-2xl rounded-bl-md border border-violet-200 bg-violet-50 px-5 py-4")(
            ui::el("p").cls("text-sm font-semibold text-violet-950")(label.title),
            ui::el("p").cls("mt-1 text-xs text-violet-700")(
                label.detail + " · " + std::to_string(application.experience_years) + " years of experience"),
            ui::el("p").cls("mt-4 whitespace-pre-line text-sm leading-6 text-stone-700")(
                application.experience_summary),
            std::move(materials))));
}

} // namespace storvane::conversations
