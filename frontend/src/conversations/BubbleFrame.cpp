/*
 * Builds chat message bubbles as element trees from their props, reading no signals and attaching
 * no handlers. The nesting runs from outside in: bubble_row picks the side, a width-limited column
 * sits in it, and the column holds the bubble_header line above the card that bubble_card styles.
 * special_bubble_frame does this nesting for the invitation and order bubbles, while FlowBubble
 * repeats it to get its own width. The same is_own value has to reach row, header and card, or the
 * side, the text alignment and the tightened corner would disagree.
 */
#include "conversations/BubbleFrame.h"

#include "workspace/AmountText.h"
#include "workspace/TimeText.h"
#include "workspace/UnitCountText.h"

namespace storvane::conversations {

// Returns an element still open for children, so callers add the bubble with a second call, as in
// bubble_row(is_own)(child).
ui::Element bubble_row(bool is_own) {
    return is_own ? ui::el("div").cls("flex justify-end") : ui::el("div").cls("flex justify-start");
}

ui::Node bubble_header(BubbleHead const& head) {
    auto line = head.is_own ? ui::el("p").cls("mb-1 text-right text-[11px] text-stone-400")
                            : ui::el("p").cls("mb-1 text-[11px] text-stone-400");
    // The named element is moved because adding the children consumes it. A sender "Store" and
    // time "09:05" read "Store · 09:05".
    return std::move(line)(head.sender_label + " · " + head.sent_time);
}

// Takes the card by value and moves it into the tree, so a caller passes a finished card and keeps
// nothing. The column may take up to 80% of the row.
ui::Node special_bubble_frame(BubbleHead const& head, ui::Node card) {
    return bubble_row(head.is_own)(ui::el("div").cls("max-w-[80%]")(bubble_header(head), std::move(card)));
}

// The tighter corner is the bottom one on the bubble's own side: rounded-br-md for the viewer's
// messages, rounded-bl-md for the others. The element comes back without children, and the caller
// fills it.
ui::Element bubble_card(CardColour colour, bool is_own) {
    switch (colour) {
    case CardColour::amber:
        return is_own ? ui::el("div").cls(
                            "rounded-2xl rounded-br-md border border-amber-200 bg-amber-50 px-5 py-4")
                      : ui::el("div").cls(
                            "rounded-2xl rounded-bl-md border border-amber-200 bg-amber-50 px-5 py-4");
    case CardColour::emerald:
        return is_own ? ui::el("div").cls(
                            "rounded-2xl rounded-br-md border border-emerald-200 bg-emerald-50 px-5 py-4")
                      : ui::el("div").cls(
                            "rounded-2xl rounded-bl-md border border-emerald-200 bg-emerald-50 px-5 py-4");
    // Stone is a step darker than its neighbours: border 300 and background 100, where amber or
    // cyan use 200 and 50.
    case CardColour::stone:
        return is_own ? ui::el("div").cls(
                            "rounded-2xl rounded-br-md border border-stone-300 bg-stone-100 px-5 py-4")
                      : ui::el("div").cls(
                            "rounded-2xl rounded-bl-md border border-stone-300 bg-stone-100 px-5 py-4");
    case CardColour::cyan:
        return is_own ? ui::el("div").cls(
                            "rounded-2xl rounded-br-md border border-cyan-200 bg-cyan-50 px-5 py-4")
                      : ui::el("div").cls(
                            "rounded-2xl rounded-bl-md border border-cyan-200 bg-cyan-50 px-5 py-4");
    case CardColour::blue:
        return is_own ? ui::el("div").cls(
                            "rounded-2xl rounded-br-md border border-blue-200 bg-blue-50 px-5 py-4")
                      : ui::el("div").cls(
                            "rounded-2xl rounded-bl-md border border-blue-200 bg-blue-50 px-5 py-4");
    case CardColour::violet:
        return is_own ? ui::el("div").cls(
                            "rounded-2xl rounded-br-md border border-violet-200 bg-violet-50 px-5 py-4")
                      : ui::el("div").cls(
                            "rounded-2xl rounded-bl-md border border-violet-200 bg-violet-50 px-5 py-4");
    // Red keeps the 200 border but takes the 100 background.
    case CardColour::red:
        return is_own
                   ? ui::el("div").cls("rounded-2xl rounded-br-md border border-red-200 bg-red-100 px-5 py-4")
                   : ui::el("div").cls(
                         "rounded-2xl rounded-bl-md border border-red-200 bg-red-100 px-5 py-4");
    }
    // Reached only if colour holds a value outside the enumerators, since each of the seven
    // returns above. The result is then a div without card styling.
    return ui::el("div");
}

ui::Node FlowBubble(FlowBubbleProps const& props) {
    // Its own frame, a little narrower than the special bubbles'.
    return bubble_row(props.is_own)(ui::el("div").cls("max-w-[78%]")(
        bubble_header(props),
        bubble_card(CardColour::amber, props.is_own)(
            ui::el("p").cls("text-sm font-semibold text-amber-950")(props.title),
            ui::el("p").cls("mt-2 whitespace-pre-line text-sm leading-6 text-amber-900")(props.body))));
}

// props converts to its BubbleHead base when passed to special_bubble_frame, so sender, time and
// side need no copying.
ui::Node StoreTeamInvitationIssuedBubble(StoreTeamInvitationIssuedBubbleProps const& props) {
    return special_bubble_frame(
        props, bubble_card(CardColour::amber, props.is_own)(
                   ui::el("p").cls("text-sm font-semibold text-amber-900")("Team invitation sent"),
                   ui::el("p").cls("mt-2 text-sm text-amber-800")("Waiting for " + props.invitee_name +
                                                                  " to accept or decline.")));
}

// Shows two different identifiers: external_order_id as the platform's order and order_id as the
// "#" badge, so an order_id of 42 reads "#42". The dollar sign and the "UTC" in the time format
// are literal text, so the amount and the time passed in must already fit them.
ui::Node OrderUploadedBubble(OrderUploadedBubbleProps const& props) {
    auto const& order = props.definition;
    auto const& ship_to = order.ship_to;
    return special_bubble_frame(
        props,
        bubble_card(CardColour::blue, props.is_own)(
            ui::el("div").cls("flex items-start justify-between gap-5")(
                ui::el("div")(ui::el("p").cls("text-sm font-semibold text-blue-950")("Order uploaded"),
                              ui::el("p").cls("mt-1 text-xs text-blue-700")("Platform order " +
                                                                            order.external_order_id)),
                ui::el("span").cls("rounded-full bg-white/80 px-2.5 py-1 text-xs font-medium text-blue-700")(
                    "#" + std::to_string(props.order_id))),
            ui::el("p").cls("mt-4 text-sm text-stone-700")(workspace::unit_count_text(order.lines, " items") +
                                                           " · $" +
                                                           workspace::hundredths_text(order.total_minor)),
            ui::el("p").cls("mt-2 text-xs text-stone-500")("Ship to " + ship_to.recipient_name + " · " +
                                                           ship_to.city + ", " + ship_to.state_or_region),
            ui::el("p").cls("mt-3 text-[11px] text-blue-600")(
                "Placed " + workspace::format_utc(order.placed_at, "%b %d, %Y at %H:%M UTC"))));
}

} // namespace storvane::conversations
