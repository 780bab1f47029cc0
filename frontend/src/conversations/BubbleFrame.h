#pragma once

#include <cstdint>
#include <string>

#include "domain/Order.h"
#include "ui/Node.h"

// The frame of the chat's special bubbles and the three bubbles of the
// store set-up flow, the sent invitation and the uploaded order. All draw
// their props and hold no state.
namespace storvane::conversations {

// What every bubble shows above its card, computed once per message: who
// sent it, when ("%H:%M" in UTC), and whether it is the viewer's own (drawn
// on the right). Every bubble's props begin with these.
struct BubbleHead {
    std::string sender_label;
    std::string sent_time;
    bool is_own = false;
    friend bool operator==(BubbleHead const&, BubbleHead const&) = default;
};

// The aligned row, the header line and `card` in a column (SpecialBubbleFrame).
ui::Node special_bubble_frame(BubbleHead const& head, ui::Node card);

// The header line "sender · time", right-aligned for the viewer's own.
ui::Node bubble_header(BubbleHead const& head);

// The row that puts a bubble on its side.
ui::Element bubble_row(bool is_own);

// The colours of the cards. A card's class is "rounded-2xl", the corner of
// its side, the border and background of its colour, then "px-5 py-4".
enum class CardColour : std::uint8_t { amber, emerald, stone, cyan, blue, violet, red };
ui::Element bubble_card(CardColour colour, bool is_own);

// An amber card of the store set-up flow: title and body (line breaks kept).
struct FlowBubbleProps : BubbleHead {
    std::string title;
    std::string body;
    friend bool operator==(FlowBubbleProps const&, FlowBubbleProps const&) = default;
};
ui::Node FlowBubble(FlowBubbleProps const& props);

// "Team invitation sent", waiting for the invitee.
struct StoreTeamInvitationIssuedBubbleProps : BubbleHead {
    std::string invitee_name;
    friend bool operator==(StoreTeamInvitationIssuedBubbleProps const&,
                           StoreTeamInvitationIssuedBubbleProps const&) = default;
};
ui::Node StoreTeamInvitationIssuedBubble(StoreTeamInvitationIssuedBubbleProps const& props);

// The summary of an order uploaded into a store's order conversation.
struct OrderUploadedBubbleProps : BubbleHead {
    std::int64_t order_id = 0;
    domain::MerchantOrderDefinition definition;
    friend bool operator==(OrderUploadedBubbleProps const&, OrderUploadedBubbleProps const&) = default;
};
ui::Node OrderUploadedBubble(OrderUploadedBubbleProps const& props);

} // namespace storvane::conversations
