/*
 * Builds the chat cards for store and certification events, each a coloured bubble_card wrapped in
 * special_bubble_frame. The props derive from BubbleHead, so one object gives the frame its head
 * and the card its side and content. Cards made of a title and one sentence go through
 * titled_card; those with more lines, such as the certification application, put their elements
 * together themselves. The functions keep no state and attach no handlers: the invitation card
 * only points to the action shown below it.
 */
#include "conversations/EventBubbles.h"

#include "workspace/DisplayLabels.h"
#include "workspace/SharedRows.h"

namespace storvane::conversations {

namespace {

// Copies the label into an owned string, which the certification card needs because it builds its
// scope line with operator+.
std::string platform_text(domain::StorePlatform platform) {
    return std::string(workspace::store_platform_label(platform));
}

// A title over one line of text, the event cards' common shape.
ui::Node titled_card(BubbleHead const& head, CardColour colour, ui::Element title, std::string_view line) {
    // head.is_own goes to the card as well as to the frame through head, so both must come from
    // the same head to agree on the side.
    return special_bubble_frame(
        head, bubble_card(colour, head.is_own)(std::move(title),
                                               ui::el("p").cls("mt-2 text-sm text-stone-600")(line)));
}

} // namespace

ui::Node StoreCreatedBubble(StoreDefinitionBubbleProps const& props) {
    auto const& store = props.definition;
    // The address has break-all because a URL may have no spaces to wrap at and would otherwise
    // run out of the card.
    return special_bubble_frame(
        props, bubble_card(CardColour::emerald, props.is_own)(
                   ui::el("p").cls("text-sm font-semibold text-emerald-900")("Store created"),
                   ui::el("p").cls("mt-2 text-base font-medium text-stone-800")(store.name),
                   ui::el("p").cls("mt-1 text-xs text-stone-500")(platform_text(store.platform)),
                   ui::el("p").cls("mt-3 break-all text-xs text-emerald-700")(store.url)));
}

ui::Node StoreConfigurationStartedBubble(StoreDefinitionBubbleProps const& props) {
    // Of the definition only the name is drawn; the closing sentence is fixed text and is the same
    // for every viewer.
    return special_bubble_frame(
        props, bubble_card(CardColour::cyan, props.is_own)(
                   ui::el("p").cls("text-sm font-semibold text-cyan-900")("Store team configuration started"),
                   ui::el("p").cls("mt-2 text-sm text-stone-800")(props.definition.name),
                   ui::el("p").cls("mt-2 text-xs text-cyan-700")(
                       "You can now invite and configure store team members.")));
}

ui::Node StoreTeamInvitationBubble(StoreDefinitionBubbleProps const& props) {
    auto const& store = props.definition;
    // Both arms of the conditional must have one type, hence the explicit ui::Node around the
    // paragraph. The test is for presence, not for content: a direction that is present but empty
    // still gets its paragraph.
    return special_bubble_frame(
        props,
        bubble_card(CardColour::blue, props.is_own)(
            ui::el("p").cls("text-sm font-semibold text-blue-900")("Store team invitation"),
            ui::el("p").cls("mt-2 text-base font-medium text-blue-950")(store.name),
            ui::el("p").cls("mt-1 text-xs text-blue-700")(platform_text(store.platform)),
            store.direction
                ? ui::Node(ui::el("p").cls("mt-3 text-sm leading-6 text-blue-800")(*store.direction))
                : ui::nothing(),
            ui::el("p").cls("mt-3 text-xs text-blue-700")("Use the invitation action below to respond.")));
}

ui::Node StoreTeamInvitationResponseBubble(StoreTeamInvitationResponseBubbleProps const& props) {
    // The wording speaks of the provider in the third person, so the same card suits the inviting
    // side and the provider who answered.
    if (props.accepted)
        return titled_card(props, CardColour::emerald,
                           ui::el("p").cls("text-sm font-semibold")("Team invitation accepted"),
                           "The service provider joined the store team and can begin collaborating.");
    return titled_card(props, CardColour::stone,
                       ui::el("p").cls("text-sm font-semibold")("Team invitation declined"),
                       "This invitation is complete and the service provider will not join the team.");
}

ui::Node ProviderCertificationBubble(ProviderCertificationBubbleProps const& props) {
    auto const& application = props.application;
    // Copies the title out of the returned label, so nothing here refers to that label after the
    // statement ends.
    auto const title = workspace::provider_qualification_label(application.qualification).title;
    // Scope used for every qualification other than OperationsManager, the one alternative that
    // carries a platform and categories here.
    std::string scope = "General qualification";
    // get_if gives null for the other alternatives, which leaves the default scope. With three
    // category ids the line reads as the platform's label followed by " × 3 product categories":
    // the ids are counted, not looked up by name.
    if (auto const* manager =
            std::get_if<domain::provider_qualification::OperationsManager>(&application.qualification))
        scope = platform_text(manager->platform) + " × " + std::to_string(manager->category_ids.size()) +
                " product categories";
    // Stays default-constructed when the application has no materials, and is passed on as the
    // card's last child either way.
    ui::Node materials;
    if (application.supporting_materials)
        materials = ui::el("div").cls("mt-4 border-t border-violet-200 pt-3")(
            ui::el("p").cls("text-xs font-medium text-violet-800")("Supporting materials"),
            ui::el("p").cls("mt-1 text-xs leading-5 text-stone-600")(*application.supporting_materials));
    // The "Pending" badge is a constant, not read from the application, so this card does not
    // change after a decision; the later steps appear as bubbles of their own.
    return special_bubble_frame(
        props,
        bubble_card(CardColour::violet, props.is_own)(
            ui::el("div").cls("flex items-start justify-between gap-4")(
                ui::el("div")(ui::el("p").cls("text-sm font-semibold text-violet-950")(title),
                              ui::el("p").cls("mt-1 text-xs text-violet-700")(scope)),
                ui::el("span").cls(
                    "rounded-full bg-white/80 px-2.5 py-1 text-xs font-medium text-violet-700")("Pending")),
            ui::el("p").cls("mt-3 text-xs text-violet-800")(std::to_string(application.experience_years) +
                                                            " years of relevant experience"),
            ui::el("p").cls("mt-2 whitespace-pre-line text-sm leading-6 text-stone-700")(
                application.experience_summary),
            std::move(materials)));
}

ui::Node ProviderCertificationReviewStartedBubble(BubbleHead const& props) {
    // A plain BubbleHead is enough as props because the title and sentence are fixed and nothing
    // of the application is shown.
    return titled_card(props, CardColour::blue,
                       ui::el("p").cls("text-sm font-semibold text-blue-900")("Certification review started"),
                       "An administrator claimed the application. Continue communicating here while you wait "
                       "for the decision.");
}

ui::Node ProviderCertificationApprovedBubble(BubbleHead const& props) {
    return titled_card(props, CardColour::emerald,
                       ui::el("p").cls("text-sm font-semibold text-emerald-900")("Certification approved"),
                       "This provider qualification is now active.");
}

ui::Node ProviderCertificationRejectedBubble(ProviderCertificationRejectedBubbleProps const& props) {
    // pre-line keeps the reason's line breaks but collapses runs of spaces, unlike the pre-wrap
    // used for ordinary chat texts.
    return special_bubble_frame(
        props, bubble_card(CardColour::red, props.is_own)(
                   ui::el("p").cls("text-sm font-semibold text-red-700")("Certification rejected"),
                   ui::el("p").cls("mt-2 whitespace-pre-line text-sm leading-6 text-red-700")(props.reason)));
}

} // namespace storvane::conversations
