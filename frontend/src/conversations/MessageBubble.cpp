/*
 * Turns a list of messages into chat bubbles. render_message_bubbles makes one keyed MessageBubble
 * component per message; MessageBubble derives the head (sender label, time, side) from the
 * message, the member list and the viewer's id; bubble_for then picks the drawing by the content's
 * variant alternative. Texts and the catalog card are built here, while the other kinds go to
 * FlowBubble or to a card component. Nothing is stored between calls, so a bubble is only as
 * complete as the members, contacts and viewer id it was given.
 */
#include "conversations/MessageBubble.h"

#include <algorithm>

#include "conversations/BubbleFrame.h"
#include "conversations/EventBubbles.h"
#include "conversations/MemberRoleLabel.h"
#include "ui/Component.h"
#include "workspace/AmountText.h"
#include "workspace/TimeText.h"

namespace storvane::conversations {

namespace kind = domain::message_content;

namespace {

// A text keeps its line breaks, and a word longer than the bubble breaks
// inside it rather than running out of it.
ui::Node text_bubble(BubbleHead const& head, std::string const& text) {
    // The two styles differ in colour and in the less rounded bottom corner, which is on the right
    // for the viewer's own texts and on the left for the others.
    auto card = head.is_own
                    ? ui::el("div").cls("whitespace-pre-wrap rounded-2xl rounded-br-md bg-[#173f30] px-4 "
                                        "py-3 text-sm leading-6 text-white [overflow-wrap:anywhere]")
                    : ui::el("div").cls(
                          "whitespace-pre-wrap rounded-2xl rounded-bl-md border border-stone-200 bg-white "
                          "px-4 py-3 text-sm leading-6 text-stone-700 [overflow-wrap:anywhere]");
    return bubble_row(head.is_own)(
        ui::el("div").cls("max-w-[75%]")(bubble_header(head), std::move(card)(text)));
}

// Always on the left, whoever sent it: it is the service's catalogue.
ui::Node catalog_card(BubbleHead head, ui::Callback<void(ui::Event const&)> const& on_open_catalog) {
    // head is taken by value, so clearing is_own changes this copy alone; the sender label and
    // time still come from the real message.
    head.is_own = false;
    // The click handler captures a copy of the callback, because it runs after this function has
    // returned and its reference parameter is gone.
    return bubble_row(false)(ui::el("div").cls("max-w-[75%]")(
        bubble_header(head),
        ui::el("button")
            .cls("w-full rounded-2xl rounded-bl-md border border-emerald-200 bg-emerald-50 px-5 py-4 "
                 "text-left hover:border-emerald-500")
            .on_click([on_open_catalog](ui::Event const& event) { on_open_catalog(event); })(
                ui::el("p").cls("text-sm font-semibold text-emerald-900")("Product category catalog"),
                ui::el("p").cls("mt-2 text-sm leading-6 text-emerald-800")(
                    "Review platform product categories, their scope, and descriptions."),
                ui::el("p").cls("mt-3 text-xs text-emerald-700")("Click to open"))));
}

// Shorthand for the kinds that need just a title and a body; the strings are taken by value and
// moved into the component's props.
ui::Node flow(BubbleHead const& head, std::string title, std::string body) {
    return ui::component<FlowBubble>({head, std::move(title), std::move(body)});
}

// Searches the contacts by user id and falls back to "Contact" when the invitee is not among them,
// which includes an empty list.
std::string invitee_name(std::span<database::ConversationContact const> contacts, uuid::Uuid const& invitee) {
    auto found = std::ranges::find(contacts, invitee, &database::ConversationContact::user_id);
    return found == contacts.end() ? "Contact" : found->profile.display_name;
}

// Chooses the bubble at compile time per payload type. A new message kind needs its own branch
// here: without one it still compiles, falls into the last else and shows nothing.
ui::Node bubble_for(MessageBubbleProps const& props, BubbleHead const& head) {
    auto const& content = props.message.content;
    // std::visit is handed the content as its plain variant type, hence the static_cast below, and
    // every branch must return ui::Node.
    return std::visit(
        [&](auto const& payload) -> ui::Node {
            using K = std::decay_t<decltype(payload)>;
            // K is the payload type without const and reference; is_same_v would match no branch
            // if it compared the type as deduced by decltype.
            if constexpr (std::is_same_v<K, kind::ConversationTextSent>) {
                return text_bubble(head, payload.text);
            } else if constexpr (std::is_same_v<K, kind::StoreCategoryCatalogPresented>) {
                return catalog_card(head, props.on_open_catalog);
            } else if constexpr (std::is_same_v<K, kind::StoreCreated>) {
                return ui::component<StoreCreatedBubble>({head, payload.definition});
            } else if constexpr (std::is_same_v<K, kind::StoreCategoriesConfirmed>) {
                return flow(head, "Product categories confirmed",
                            std::to_string(payload.category_ids.size()) +
                                " product categories selected. Matching an operations manager.");
            } else if constexpr (std::is_same_v<K, kind::OperationsManagerCandidatesPresented>) {
                return flow(head, "Operations manager recommendations",
                            "Found " + std::to_string(payload.candidates.size()) +
                                " approved managers who cover the store platform and categories.");
            } else if constexpr (std::is_same_v<K, kind::OperationsManagerSelected>) {
                return flow(
                    head, "Prospective manager selected",
                    "The manager joined this conversation and can discuss and submit a service agreement.");
            } else if constexpr (std::is_same_v<K, kind::StoreServiceAgreementProposed>) {
                // Both figures are whole numbers of hundredths, so one helper formats them: 1250
                // basis points are 12.5 percent, and 9900 minor units are 99 dollars. The dollar
                // sign is fixed text, and the newline puts the summary below the terms.
                auto const& agreement = payload.agreement;
                return flow(
                    head, "Service agreement",
                    "Team revenue share " + workspace::hundredths_text(agreement.team_revenue_share_bps) +
                        "% · Monthly service fee $" +
                        workspace::hundredths_text(agreement.monthly_fee_minor) + "\n" + agreement.summary);
            } else if constexpr (std::is_same_v<K, kind::StoreServiceAgreementResponded>) {
                if (payload.accepted)
                    return flow(head, "Service agreement accepted",
                                "Store setup has moved to team configuration.");
                return flow(head, "Service agreement returned",
                            "The operations manager can revise and resubmit it.");
            } else if constexpr (std::is_same_v<K, kind::StoreConfigurationStarted>) {
                return ui::component<StoreConfigurationStartedBubble>({head, payload.definition});
            } else if constexpr (std::is_same_v<K, kind::StoreActivated>) {
                return flow(head, "Store activated",
                            "Orders, products, conversations, and tasks are now available.");
            } else if constexpr (std::is_same_v<K, kind::OrderUploaded>) {
                return ui::component<OrderUploadedBubble>({head, payload.order_id, payload.definition});
            } else if constexpr (std::is_same_v<K, kind::ProviderCertificationCreated>) {
                return ui::component<ProviderCertificationBubble>({head, payload.application});
            } else if constexpr (std::is_same_v<K, kind::ProviderCertificationReviewStarted>) {
                // This event's payload is not used: the head alone is the component's props, as
                // for the approved card below.
                return ui::component<ProviderCertificationReviewStartedBubble>(head);
            } else if constexpr (std::is_same_v<K, kind::ProviderCertificationApproved>) {
                return ui::component<ProviderCertificationApprovedBubble>(head);
            } else if constexpr (std::is_same_v<K, kind::ProviderCertificationRejected>) {
                return ui::component<ProviderCertificationRejectedBubble>({head, payload.reason});
            } else if constexpr (std::is_same_v<K, kind::StoreTeamInvitation>) {
                return ui::component<StoreTeamInvitationBubble>({head, payload.definition});
            } else if constexpr (std::is_same_v<K, kind::StoreTeamInvitationIssued>) {
                // The name is resolved here from the contacts, since the payload gives the
                // provider's id and the issued bubble takes finished text.
                return ui::component<StoreTeamInvitationIssuedBubble>(
                    {head, invitee_name(props.contacts, payload.provider_user_id)});
            } else if constexpr (std::is_same_v<K, kind::StoreTeamInvitationResponded>) {
                return ui::component<StoreTeamInvitationResponseBubble>({head, payload.accepted});
            } else {
                // Reached by the kinds without a branch above; their message still has its keyed
                // component, which draws nothing.
                return ui::nothing();
            }
        },
        static_cast<domain::MessageContent::variant const&>(content));
}

} // namespace

std::string message_sender_label(std::optional<uuid::Uuid> const& author,
                                 std::span<database::ConversationMember const> members) {
    if (!author) return "System";
    auto member = std::ranges::find(members, *author, &database::ConversationMember::user_id);
    // The label follows the list passed in: while the members are still empty every author reads
    // "System", and the next render with the list filled gives, for example, "Harbour Goods ·
    // Supplier".
    if (member == members.end()) return "System";
    return (member->profile ? member->profile->display_name : std::string("Member")) + " · " +
           std::string(member_role_label(member->metadata.role));
}

ui::Node MessageBubble(MessageBubbleProps const& props) {
    auto const& message = props.message;
    // The values are positional and must keep the order label, time, is_own. The time is the UTC
    // hour and minute without a date, such as "14:05". is_own needs both ids present and equal, so
    // until the viewer's id is known each message counts as someone else's.
    BubbleHead const head{message_sender_label(message.author_user_id, props.members),
                          workspace::format_utc(message.created_at, "%H:%M"),
                          message.author_user_id && props.current_user_id &&
                              *message.author_user_id == *props.current_user_id};
    return bubble_for(props, head);
}

std::vector<ui::Node> render_message_bubbles(std::span<domain::VisibleMessage const> messages,
                                             std::optional<uuid::Uuid> const& current_user_id,
                                             std::vector<database::ConversationMember> const& members,
                                             std::vector<database::ConversationContact> const& contacts,
                                             ui::Callback<void(ui::Event const&)> const& on_open_catalog) {
    std::vector<ui::Node> bubbles;
    bubbles.reserve(messages.size());
    // The message id as key ties a bubble to its message rather than to its position, so ids must
    // be unique within the list.
    for (auto const& message : messages)
        bubbles.push_back(
            ui::component<MessageBubble>({message, current_user_id, members, contacts, on_open_catalog})
                .key(message.id.to_string()));
    return bubbles;
}

} // namespace storvane::conversations
