/*
 * Draws one sub-order with its status actions beside the conversation about it, and sends what the
 * user does there. OrderConversationPage waits for a first row and then mounts OrderConversation,
 * which owns the signals, the loader and the composer. Messages come in through
 * load_order_conversation and are drawn as OrderMessageBubble components. Two paths lead out: the
 * composer posts text itself through the message client, while the status buttons hand a step to
 * the supplier action coroutine through send_sub_order_action. Neither path changes the shown
 * status or messages directly; those follow from the row passed in and from the next read of the
 * local tables.
 */
#include "supplier_workspace/OrderConversationPage.h"

#include "database/ConversationQueries.h"
#include "supplier_workspace/SubOrderStatusLabels.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "uuid/TimeOrdered.h"
#include "workspace/ConversationCommands.h"
#include "workspace/PageLoader.h"
#include "workspace/RetryMessageId.h"
#include "workspace/SharedRows.h"
#include "workspace/TextInput.h"
#include "workspace/TimeText.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::supplier_workspace {

namespace {

namespace content = domain::message_content;
namespace detail_kind = domain::sub_order_status_detail;
namespace step = domain::supplier_sub_order_action;

// The signals of one mounted page. Handlers and tasks capture the struct or single signals by
// value and still work on the page's state, so a task that ends later sees what has been typed in
// the meantime.
struct ConversationState {
    ui::Signal<std::vector<domain::VisibleMessage>> messages;
    ui::Signal<std::string> composer_text;
    // The id kept for a text whose post has not been accepted, so that sending the same text again
    // goes out under the same id.
    ui::Signal<workspace::RetryMessageId> pending_message_id;
    ui::Signal<bool> sending;
    ui::Signal<std::string> cannot_ship_reason;
    ui::Signal<std::string> carrier;
    ui::Signal<std::string> tracking_number;
};

// True for an empty text and for one of white space only, such as three spaces. The buttons use
// it, so a field that merely looks filled does not enable them.
bool blank(std::string const& text) {
    return workspace::trim_white_space(text).empty();
}

// Reads the conversation into `messages` and marks it read up to what was
// read; a failed read is toasted and keeps the list, a failed mark is not
// shown. Again after every new message or sub-order change.
boost::asio::awaitable<void>
load_order_conversation(ui::Signal<std::vector<domain::VisibleMessage>> messages, database::Database database,
                        database::ProjectionEvents events, std::shared_ptr<toast::ToastSink> toasts,
                        std::int64_t conversation_id, database::ProjectionChangeReceiver changes) {
    // One full read of the conversation. It is a coroutine lambda, whose captures live in the
    // closure and not in the coroutine's frame, so the closure has to exist until a running pass
    // has ended. That is why it is moved into the follower below and not passed by reference.
    auto pass = [=]() -> boost::asio::awaitable<void> {
        auto read = [conversation_id](sqlite::Connection& connection) {
            return database::load_conversation_messages(connection, conversation_id);
        };
        auto loaded = co_await database.run(read);
        if (!loaded) {
            // Leaving here also skips the mark: messages that could not be read and shown must not
            // count as read.
            toasts->push("Unable to load the order conversation: " + loaded.error().message);
            co_return;
        }
        // The list is set before the conversation is marked, so the user's view does not wait for
        // the write and does not depend on its result.
        messages.set(std::move(*loaded));
        auto mark = [events, conversation_id](sqlite::Connection& connection) {
            return database::mark_conversation_read(connection, events, conversation_id);
        };
        co_await database.write(mark);
    };
    auto cycle = workspace::follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

// The detail line under the actions: the shipment or the reason, whatever
// the status.
ui::Node status_detail_line(domain::SubOrderStatusDetail const& detail) {
    // At most one line is drawn, because the detail holds one alternative at a time. A shipment
    // with carrier "Carrier A" and tracking number "123" gives "Carrier A · 123"; a detail that is
    // neither shipment nor refusal gives nothing.
    if (auto const* shipment = std::get_if<detail_kind::Shipment>(&detail))
        return ui::el("p").cls("text-xs leading-5 text-emerald-800")(shipment->carrier + " · " +
                                                                     shipment->tracking_number);
    if (auto const* refusal = std::get_if<detail_kind::CannotShip>(&detail))
        return ui::el("p").cls("text-xs leading-5 text-red-700")("Unable to ship: " + refusal->reason);
    return ui::nothing();
}

// Builds the controls that fit the current status. A pending sub-order can be started or refused,
// a preparing one shipped or refused, and any other status leaves only the detail line. While
// `saving` is true each button is disabled, so that no second step is sent while one is under way.
// The status itself is not touched here: the controls change when a row with a new status is
// passed in.
ui::Node status_actions(SubOrderProjection const& sub_order, ConversationState const& state, bool saving,
                        ui::Coroutine<SupplierAction> const& actions, ui::TaskScope const& tasks) {
    auto const status = sub_order.status;
    auto const conversation_id = sub_order.conversation_id;
    ui::Node start;
    if (status == domain::SubOrderStatus::pending)
        start = ui::el("button")
                    .cls("w-full rounded-lg bg-[#173f30] px-4 py-2.5 text-sm text-white disabled:opacity-50")
                    .attr("type", "button")
                    .flag("disabled", saving)
                    .on_single_click([actions, tasks, conversation_id] {
                        // The handler captures the conversation id by value, because the row it
                        // came from is only a reference that belongs to this render.
                        send_sub_order_action(actions, tasks, conversation_id, step::StartPreparing{});
                    })("Start preparing");
    ui::Node shipment;
    if (status == domain::SubOrderStatus::preparing) {
        // Reading both fields while rendering lets the button below follow them: it stays disabled
        // until carrier and tracking number each hold more than white space.
        auto const& carrier = state.carrier.get();
        auto const& tracking_number = state.tracking_number.get();
        shipment = ui::fragment(
            ui::el("input")
                .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 text-sm outline-none "
                     "focus:border-emerald-700")
                .attr("placeholder", "Carrier")
                .value(carrier)
                .on_input([signal = state.carrier](ui::Event const& event) { signal.set(event.value); }),
            ui::el("input")
                .cls("mt-3 w-full rounded-xl border border-stone-300 bg-white px-4 py-3 text-sm outline-none "
                     "focus:border-emerald-700")
                .attr("placeholder", "Tracking number")
                .value(tracking_number)
                .on_input(
                    [signal = state.tracking_number](ui::Event const& event) { signal.set(event.value); }),
            ui::el("button")
                .cls("mt-3 w-full rounded-lg bg-[#173f30] px-4 py-2.5 text-sm text-white disabled:opacity-50")
                .attr("type", "button")
                .flag("disabled", blank(carrier) || blank(tracking_number) || saving)
                .on_single_click([actions, tasks, conversation_id, state] {
                    // The fields are read at the click and not taken from the render, so the step
                    // carries the latest input.
                    send_sub_order_action(
                        actions, tasks, conversation_id,
                        step::MarkShipped{state.carrier.peek(), state.tracking_number.peek()});
                })("Confirm shipment"));
    }
    ui::Node refusal;
    // A refusal is possible up to shipping, so this block can stand under the start button as well
    // as under the shipment fields. The reason typed while pending is still there in preparing,
    // since its signal belongs to the page and not to the status.
    if (status == domain::SubOrderStatus::pending || status == domain::SubOrderStatus::preparing) {
        auto const& reason = state.cannot_ship_reason.get();
        refusal = ui::fragment(
            ui::el("textarea")
                .cls("mt-4 min-h-20 w-full rounded-xl border border-stone-300 px-4 py-3 text-sm outline-none "
                     "focus:border-red-400")
                .attr("placeholder", "Reason the order cannot ship")
                .attr("maxlength", "500")
                .value(reason)
                .on_input(
                    [signal = state.cannot_ship_reason](ui::Event const& event) { signal.set(event.value); }),
            ui::el("button")
                .cls("mt-3 w-full rounded-lg border border-red-300 px-4 py-2.5 text-sm text-red-700 "
                     "hover:bg-red-50 disabled:opacity-50")
                .attr("type", "button")
                .flag("disabled", blank(reason) || saving)
                .on_single_click([actions, tasks, conversation_id, state] {
                    send_sub_order_action(actions, tasks, conversation_id,
                                          step::ReportCannotShip{state.cannot_ship_reason.peek()});
                })("Report unable to ship"));
    }
    return ui::el("div").cls("mt-6 border-t border-stone-100 pt-5")(
        std::move(start), std::move(shipment), std::move(refusal),
        status_detail_line(sub_order.status_detail));
}

// Lays out the left column from the sub-order's definition. The action block comes in ready-made,
// which keeps this function free of signals and handlers. The note is optional, and its paragraph
// with the dividing line is left out when there is none.
ui::Node sub_order_details(SubOrderProjection const& sub_order, ui::Node actions) {
    auto const& definition = sub_order.definition;
    return ui::el("div").cls("min-h-0 overflow-y-auto border-r border-stone-200 bg-white p-6")(
        ui::el("div").cls("flex items-center justify-between gap-3")(
            ui::el("h2").cls("font-semibold")("Sub-order #" + std::to_string(sub_order.sub_order_id)),
            ui::el("span").cls(sub_order_status_pill_class(sub_order.status))(
                sub_order_status_label(sub_order.status))),
        ui::el("p").cls("mt-2 text-xs text-stone-400")("Order #" + std::to_string(definition.order_id) +
                                                       " · " + definition.store_name),
        ui::el("div").cls("mt-6")(
            ui::el("h3").cls("text-xs font-medium text-stone-500")("Shipping information"),
            ui::el("p").cls("mt-2 text-sm")(definition.recipient_name),
            ui::el("p").cls("mt-1 text-xs leading-5 text-stone-500")(definition.recipient_address)),
        ui::el("div").cls("mt-6")(ui::el("h3").cls("text-xs font-medium text-stone-500")("Products"),
                                  workspace::render_sub_order_lines(definition.lines)),
        definition.note ? ui::Node(ui::el("p").cls(
                              "mt-5 border-t border-stone-100 pt-5 text-xs leading-5 text-stone-500")(
                              "Note: " + *definition.note))
                        : ui::nothing(),
        std::move(actions));
}

ui::Node not_synchronized() {
    return ui::el("div").cls("flex h-full items-center justify-center text-sm text-stone-400")(
        "The order has not synchronized");
}

// The row is optional because the component stays mounted when a later reload no longer finds it.
struct OrderConversationProps {
    std::optional<SubOrderProjection> sub_order;
    friend bool operator==(OrderConversationProps const&, OrderConversationProps const&) = default;
};

// The page once it has had a row: the state, the loader and the handlers
// live here, made on the first render, which has a row, and kept while the
// page is shown, also while the row is missing from the list for a time.
ui::Node OrderConversation(OrderConversationProps const& props) {
    auto const& domain_context = ui::use_context<SupplierDomainContext>();
    auto const& actions = ui::use_context<ui::Coroutine<SupplierAction>>();
    auto const client = workspace::use_message_client();
    auto const database = workspace::use_database();
    auto const events = workspace::use_projection_events();
    auto const toasts = workspace::use_toasts();
    auto const tasks = ui::use_tasks();
    ConversationState const state{ui::use_signal(std::vector<domain::VisibleMessage>()),
                                  ui::use_signal(std::string()),
                                  ui::use_signal([] { return workspace::RetryMessageId(); }),
                                  ui::use_signal(false),
                                  ui::use_signal(std::string()),
                                  ui::use_signal(std::string()),
                                  ui::use_signal(std::string())};
    // The sub-order's conversation as the first row gave it.
    auto const conversation_id = ui::use_once([&] { return props.sub_order->conversation_id; });
    // The loader is bound to the conversation id kept from the first render, not to the current
    // row, so it goes on working while the row is missing. It follows the sub-orders as well as
    // the messages.
    workspace::use_page_loader({database::ProjectionTopic::Messages, database::ProjectionTopic::SubOrders},
                               [messages = state.messages, database, events, toasts,
                                conversation_id](database::ProjectionChangeReceiver changes) {
                                   return load_order_conversation(messages, database, events, toasts,
                                                                  conversation_id, std::move(changes));
                               });
    // This return has to stay below the hooks above. They run on each render, with or without a
    // row, which is what keeps the typed texts and the loader in place.
    if (!props.sub_order) return not_synchronized();
    auto const& sub_order = *props.sub_order;

    // Sends the composer's text. The checks are made here as well as on the button, since a form
    // can be submitted in other ways than by a click.
    auto submit = [state, client, toasts, tasks, conversation_id] {
        // Both forms of the text are needed: the trimmed one is sent, the typed one is compared
        // with the composer later. For " ok " the message is "ok", but the composer still holds "
        // ok ", so comparing it with the trimmed text would never clear it.
        auto const typed = state.composer_text.peek();
        auto const text = std::string(workspace::trim_white_space(typed));
        if (text.empty() || state.sending.peek()) return;
        // Set before the task is spawned, so that a second submit in between finds it true and
        // returns.
        state.sending.set(true);
        domain::ClientMessageContent content = domain::client_message_content::SendConversationText{text};
        // The same text again is a retry; an edited one is another message.
        auto const message_id = workspace::retry_id_for(state.pending_message_id, content);
        // The content is moved into the task only after the id has been chosen from it; the other
        // way round the id would be chosen from an emptied content.
        tasks.spawn([state, client, toasts, conversation_id, typed, message_id,
                     content = std::move(content)]() -> boost::asio::awaitable<void> {
            auto posting = workspace::post_command(client, toasts, conversation_id, {message_id, content});
            // When the post is not accepted, the composer and the pending id both stay as they
            // are, so the user can submit again without retyping.
            if (co_await std::move(posting)) {
                // Text typed while the message was on its way stays.
                if (state.composer_text.peek() == typed) state.composer_text.set(std::string());
                // Ends the retry: the id has been used up by an accepted message, so the same text
                // sent later is a new message.
                workspace::retry_id_accepted(state.pending_message_id, message_id);
            }
            // Cleared after success and after a refused post alike; otherwise the composer would
            // stay locked after a failure.
            state.sending.set(false);
        });
    };

    std::vector<ui::Node> bubbles;
    // Keyed by message id, so that a bubble stays matched to its message when a reload puts a new
    // list in place of the old one.
    for (auto const& message : state.messages.get())
        bubbles.push_back(ui::component<OrderMessageBubble>({message}).key(message.id.to_string()));
    auto const& composer_text = state.composer_text.get();
    // The same two conditions that submit checks, here for the look of the button.
    bool const can_send = !state.sending.get() && !blank(composer_text);

    return ui::el("section").cls("grid h-full min-h-0 grid-cols-[22rem_minmax(0,1fr)] overflow-hidden")(
        sub_order_details(sub_order,
                          status_actions(sub_order, state, domain_context.saving.get(), actions, tasks)),
        ui::el("div").cls("flex min-h-0 flex-col bg-[#f7f8f5]")(
            ui::el("div")
                .cls("min-h-0 flex-1 overflow-y-auto px-8 py-6")
                .flag(ui::follow_end)(
                    ui::el("div").cls("mx-auto flex max-w-3xl flex-col gap-4")(std::move(bubbles))),
            ui::el("div").cls("shrink-0 border-t border-stone-200 bg-white px-6 py-4")(
                ui::el("form")
                    .cls("mx-auto flex max-w-3xl items-end gap-3")
                    .on_submit(std::move(submit), ui::prevent_default)(
                        ui::el("textarea")
                            .cls("min-h-11 flex-1 resize-y rounded-xl border border-stone-300 px-4 py-3 "
                                 "text-sm outline-none focus:border-emerald-700")
                            .attr("placeholder", "Message order collaborators…")
                            .attr("maxlength", "4000")
                            .value(composer_text)
                            .on_input([signal = state.composer_text](ui::Event const& event) {
                                // The textarea shows the signal's value, so each input has to be
                                // written back to it. Clearing the signal after a successful post
                                // is also what empties the field.
                                signal.set(event.value);
                            }),
                        ui::el("button")
                            .cls("flex h-11 w-11 items-center justify-center rounded-xl bg-[#173f30] "
                                 "text-white disabled:opacity-40")
                            .attr("type", "submit")
                            .attr("title", "Send")
                            .flag("disabled", !can_send)(ui::icon("send", 18))))));
}

} // namespace

// Picks the drawing by the kind of content, testing one alternative after the other.
ui::Node OrderMessageBubble(OrderMessageBubbleProps const& props) {
    auto const& message = props.message;
    // Month, day, hour and minute only; messages from different years are not told apart.
    auto const time = workspace::format_utc(message.created_at, "%m-%d %H:%M");
    if (auto const* text = std::get_if<content::ConversationTextSent>(&message.content))
        return ui::el("div").cls("max-w-[75%] self-start")(
            ui::el("p").cls("mb-1 text-[11px] text-stone-400")("Collaborator · " + time),
            ui::el("div").cls("whitespace-pre-wrap rounded-2xl rounded-bl-md border border-stone-200 "
                              "bg-white px-4 py-3 text-sm leading-6 [overflow-wrap:anywhere]")(text->text));
    if (std::holds_alternative<content::SubOrderCreated>(message.content))
        return ui::el("div").cls(
            "self-center rounded-full bg-emerald-100 px-4 py-2 text-xs text-emerald-800")(
            "Sub-order created · " + time);
    if (auto const* changed = std::get_if<content::SubOrderStatusChanged>(&message.content)) {
        ui::Node detail;
        // The reason or the shipment is added only if the change carries one; for other details
        // the card has just the time and the status label.
        if (auto const* refusal = std::get_if<detail_kind::CannotShip>(&changed->detail))
            detail = ui::el("p").cls("mt-2 text-xs text-blue-700")(refusal->reason);
        else if (auto const* shipment = std::get_if<detail_kind::Shipment>(&changed->detail))
            detail = ui::el("p").cls("mt-2 text-xs text-blue-700")(shipment->carrier + " · " +
                                                                   shipment->tracking_number);
        return ui::el("div").cls(
            "max-w-[75%] self-start rounded-2xl border border-blue-200 bg-blue-50 px-5 py-4")(
            ui::el("p").cls("text-xs text-blue-500")("Status updated · " + time),
            ui::el("p").cls("mt-2 text-sm font-semibold text-blue-900")(
                sub_order_status_label(changed->status)),
            std::move(detail));
    }
    return ui::nothing();
}

void send_sub_order_action(ui::Coroutine<SupplierAction> const& coroutine, ui::TaskScope const& tasks,
                           std::int64_t conversation_id, domain::SupplierSubOrderAction action) {
    // The coroutine gets the sending end with the action, and this function keeps the receiving
    // end.
    auto [reply, answer] = ui::oneshot<bool>();
    // Each call makes a new id, so two clicks are two commands. This differs from the composer,
    // where an unchanged text keeps its id.
    domain::OutgoingMessage message{uuid::new_time_ordered(),
                                    domain::client_message_content::AdvanceSubOrder{std::move(action)}};
    if (!coroutine.send(
            supplier_action::SendToConversation{std::move(message), conversation_id, std::move(reply)}))
        return;
    // The receiving end moves into the task, which holds it until the answer is there, long after
    // this function has returned. The lambda is mutable so that its body may call wait on the
    // captured receiver.
    tasks.spawn(
        [answer = std::move(answer)]() mutable -> boost::asio::awaitable<void> { co_await answer.wait(); });
}

ui::Node OrderConversationPage(OrderConversationPageProps const& props) {
    // Before its first row the page is inert; from then on its state lives
    // in OrderConversation, also when a reload leaves the row out for a time.
    auto& had_row = ui::use_once([] { return false; });
    // The flag lives across renders and only ever turns from false to true. For the rows none,
    // some, none it reads false, true, true, so the third render still mounts OrderConversation,
    // with an empty row.
    had_row = had_row || props.sub_order.has_value();
    // Holding back the mount is what lets OrderConversation take the conversation id from its row
    // on the first render without a check.
    if (!had_row) return not_synchronized();
    return ui::component<OrderConversation>({props.sub_order});
}

} // namespace storvane::supplier_workspace
