/*
 * Draws the chat's modal dialogs from signals in ChatState and the current ChatPrompts.
 * render_chat_dialogs decides which are shown and calls one builder for each; a dialog is closed
 * by writing its signal back, so the builders keep no state of their own. Click and input handlers
 * run after rendering and therefore capture signals, state and ids by value. Rendering reads
 * signals with get, while handlers read them with peek at the moment of the click. Answers and
 * confirmations leave through the ConversationCommands passed down.
 */
#include "conversations/ChatDialogs.h"

#include <algorithm>

#include "conversations/CategoryPickers.h"
#include "conversations/ConversationActions.h"
#include "conversations/MemberRoleLabel.h"
#include "ui/Icon.h"
#include "workspace/AccountFooter.h"
#include "workspace/ModalDialog.h"
#include "workspace/SharedRows.h"

namespace storvane::conversations {

namespace command = domain::client_message_content;

namespace {

// Copes with a member whose profile has not arrived: the row then shows a placeholder name, while
// role and write access still come from the membership metadata.
ui::Node member_row(database::ConversationMember const& member) {
    auto const* profile = member.profile ? &*member.profile : nullptr;
    // "M" stands in both for a missing profile and for an empty display name, so profile_initial
    // is never called with an empty string.
    auto const initial = profile && !profile->display_name.empty()
                             ? workspace::profile_initial(profile->display_name)
                             : std::string("M");
    // Any scope other than read counts as permission to write. A member with read alone, or with
    // no scopes at all, is shown as "Read-only".
    bool const can_write = std::ranges::any_of(member.metadata.scope, [](domain::ConversationScope scope) {
        return scope != domain::ConversationScope::read;
    });
    return ui::el("div")
        .cls("flex items-center gap-3 py-4")
        .key(member.user_id.to_string())(
            ui::el("div").cls("flex h-10 w-10 shrink-0 items-center justify-center rounded-full "
                              "bg-emerald-100 text-sm font-semibold text-emerald-900")(initial),
            ui::el("div").cls("min-w-0 flex-1")(
                ui::el("p").cls("truncate text-sm font-medium")(
                    profile ? profile->display_name : std::string("Member profile synchronizing")),
                ui::el("p").cls("mt-1 text-xs text-stone-400")(
                    std::string(member_role_label(member.metadata.role)) + " · " +
                    (can_write ? "Can send messages" : "Read-only"))));
}

// Rows follow the order of the members signal, and the heading's count is taken from the same
// list, so the two agree.
ui::Node member_list(ChatState const& state) {
    auto const& members = state.members.get();
    std::vector<ui::Node> rows;
    for (auto const& member : members)
        rows.push_back(member_row(member));
    // One close object serves both the button in the header and modal_dialog, so both ways of
    // closing write the same signal.
    workspace::DialogClose const close([open = state.members_open] { open.set(false); });
    return workspace::modal_dialog(
        ui::el("div").cls("absolute inset-0 z-40 flex items-center justify-center bg-black/25 px-6"),
        ui::el("section").cls("max-h-[75vh] w-full max-w-md overflow-hidden rounded-2xl bg-white shadow-xl")(
            ui::el("header").cls("flex items-center justify-between border-b border-stone-200 px-6 py-4")(
                ui::el("div")(ui::el("h3").cls("text-base font-semibold")("Current members"),
                              ui::el("p").cls("mt-1 text-xs text-stone-400")(std::to_string(members.size()) +
                                                                             " members")),
                ui::el("button")
                    .cls("flex h-8 w-8 items-center justify-center rounded-lg text-stone-400 "
                         "hover:bg-stone-100 hover:text-stone-700")
                    .attr("title", "Close")
                    .on_click(close)(ui::icon("x", 17))),
            ui::el("div").cls("max-h-[calc(75vh-4.5rem)] divide-y divide-stone-100 overflow-y-auto px-6")(
                std::move(rows))),
        close);
}

// Asks for an answer to one invitation. Neither answer button clears pending_invitation here: both
// hand the state to send_invitation_response, and the dialog goes once that signal is empty or the
// invitation is no longer among the prompts.
ui::Node invitation_answer(ChatState const& state, PendingInvitation const& invitation,
                           workspace::ConversationCommands const& commands,
                           InvitationOffered const& offered) {
    // "Decide later" and Escape alike are refused while an answer is on its
    // way: closing would hide its outcome, or its failure.
    workspace::DialogClose const close(
        [pending = state.pending_invitation] { pending.set(std::nullopt); },
        [sending = state.invitation_answers_sending] { return sending.peek() > 0; });
    // Read with get for the look of the button, while the close guard above peeks at the count
    // when closing is attempted. Both use the same test, so the button is disabled exactly when
    // the guard would refuse.
    bool const answering = state.invitation_answers_sending.get() > 0;
    // This is the only dialog here that passes Backdrop::stays; the others leave that argument at
    // its default.
    return workspace::modal_dialog(
        ui::el("div").cls("absolute inset-0 z-30 flex items-center justify-center bg-black/25 px-6"),
        ui::el("div").cls("w-full max-w-sm rounded-2xl bg-white p-6 shadow-xl")(
            ui::el("h3").cls("text-lg font-semibold")("Respond to store invitation"),
            ui::el("p").cls("mt-2 text-sm leading-6 text-stone-500")(
                "Do you want to join the team for store #" + std::to_string(invitation.store_id) + "?"),
            ui::el("div").cls("mt-6 flex justify-end gap-3")(
                ui::el("button")
                    .cls("rounded-lg px-4 py-2 text-sm text-stone-500 hover:bg-stone-100 disabled:opacity-50")
                    .flag("disabled", answering)
                    .on_click(close)("Decide later"),
                ui::el("button")
                    .cls("rounded-lg border border-red-200 px-4 py-2 text-sm text-red-700")
                    .on_click([state, commands, invitation, offered] {
                        // The flag is the answer itself: false declines, and the Accept button
                        // passes true with otherwise equal arguments.
                        send_invitation_response(state, commands, invitation, false, offered);
                    })("Decline"),
                ui::el("button")
                    .cls("rounded-lg bg-[#173f30] px-4 py-2 text-sm text-white")
                    .on_click([state, commands, invitation, offered] {
                        send_invitation_response(state, commands, invitation, true, offered);
                    })("Accept"))),
        close, workspace::Backdrop::stays);
}

// Works in two modes, chosen by prompts.catalog_message_id. With an id, the check boxes are
// interactive and a confirm button is added; without one, the catalog can only be looked through
// and closed. Both parts must test the same optional, or there would be boxes to tick with no way
// to confirm them.
ui::Node category_catalog(ChatState const& state, ChatPrompts const& prompts,
                          workspace::ConversationCommands const& commands) {
    workspace::DialogClose const close([open = state.catalog_open] { open.set(false); });
    ui::Node confirm;
    // The button is disabled while nothing is selected, so one ticked category is the least that
    // can be confirmed. The message id is copied out of the optional, because prompts is only a
    // reference and may be gone by the time of the click.
    if (prompts.catalog_message_id)
        confirm = ui::el("button")
                      .cls("rounded-lg bg-[#173f30] px-4 py-2 text-sm text-white disabled:opacity-40")
                      .flag("disabled", state.selected_category_ids.get().empty())
                      .on_click([state, commands, catalog_message_id = *prompts.catalog_message_id] {
                          // The selection is read at the click, so it includes boxes ticked after
                          // this button was built. The message id ties the confirmation to the
                          // catalog it answers.
                          workspace::send_store_command(
                              commands, command::ConfirmStoreCategories{catalog_message_id,
                                                                        state.selected_category_ids.peek()});
                          // Closes the dialog once the command has been handed over;
                          // selected_category_ids is left as it was.
                          state.catalog_open.set(false);
                      })("Confirm selected categories");
    return workspace::modal_dialog(
        ui::el("div").cls("absolute inset-0 z-40 flex items-center justify-center bg-black/30 px-6"),
        ui::el("section").cls(
            "flex max-h-[80vh] w-full max-w-2xl flex-col overflow-hidden rounded-2xl bg-white shadow-xl")(
            ui::el("header").cls("border-b border-stone-200 px-6 py-5")(
                ui::el("h3").cls("text-lg font-semibold")("Product category catalog"),
                ui::el("p").cls("mt-1 text-xs text-stone-500")(
                    "Select the categories this store plans to sell. You can still consult the product "
                    "selection assistant later.")),
            ui::el("div").cls("min-h-0 flex-1 overflow-y-auto p-6")(
                ui::el("div").cls("grid gap-3 sm:grid-cols-2")(render_category_catalog_cards(
                    state.product_categories.get(), prompts.catalog_message_id.has_value(),
                    state.selected_category_ids))),
            ui::el("footer").cls("flex justify-end gap-3 border-t border-stone-200 px-6 py-4")(
                ui::el("button").cls("rounded-lg px-4 py-2 text-sm text-stone-500").on_click(close)("Close"),
                std::move(confirm))),
        close);
}

// The body depends on the prompt: without manager_selection only the heading is drawn, with an
// empty candidate list a sentence says so, and otherwise the candidates are listed.
ui::Node manager_selection(ChatState const& state, ChatPrompts const& prompts,
                           workspace::ConversationCommands const& commands) {
    ui::Node body;
    // Tests whether the optional holds a prompt, not whether that prompt has candidates; the empty
    // list is handled separately below.
    if (auto const& selection = prompts.manager_selection) {
        auto const& candidates = selection->candidate_user_ids;
        body = ui::fragment(
            candidates.empty()
                ? ui::Node(ui::el("p").cls("mt-5 text-sm text-stone-500")(
                      "No approved operations manager currently covers every selected category."))
                : ui::nothing(),
            ui::el("div").cls("mt-5 space-y-2")(workspace::render_operations_manager_candidates(
                candidates, commands, selection->candidates_message_id, state.manager_selection_open)));
    }
    // This dialog has no close button of its own, so closing relies on the DialogClose given to
    // modal_dialog. The candidate list receives the same manager_selection_open signal.
    return workspace::modal_dialog(
        ui::el("div").cls("absolute inset-0 z-40 flex items-center justify-center bg-black/30 px-6"),
        ui::el("section").cls("w-full max-w-lg rounded-2xl bg-white p-6 shadow-xl")(
            ui::el("h3").cls("text-lg font-semibold")("Select an operations manager"), std::move(body)),
        workspace::DialogClose([open = state.manager_selection_open] { open.set(false); }));
}

// A field's label and its control, whose input events copy the value.
ui::Node agreement_field(char const* label_class, std::string_view label, ui::Element control,
                         ui::Signal<std::string> const& value) {
    // The control is bound both ways: it shows the signal's text, and each input event stores the
    // new text. Numeric fields are kept as strings too, so nothing is parsed while the user types.
    return ui::fragment(ui::el("label").cls(label_class)(label),
                        std::move(control).value(value.get()).on_input([value](ui::Event const& event) {
                            value.set(event.value);
                        }));
}

// The field values live in ChatState and not in the form, so closing the dialog here does not
// erase what was typed. The submit handler passes the whole state to propose_service_agreement,
// which finds the three texts there.
ui::Node agreement_form(ChatState const& state, workspace::ConversationCommands const& commands) {
    workspace::DialogClose const close([open = state.agreement_form_open] { open.set(false); });
    // prevent_default stops the browser from submitting the form itself and loading a page. Cancel
    // needs type "button", since a button in a form submits by default. The limits on the inputs
    // are checked by the browser before the submit event: with a step of 0.01 a share of 12.55
    // passes, while 12.555 or 101 is held back.
    return workspace::modal_dialog(
        ui::el("div").cls("absolute inset-0 z-40 flex items-center justify-center bg-black/30 px-6"),
        ui::el("form")
            .cls("w-full max-w-lg rounded-2xl bg-white p-6 shadow-xl")
            .on_submit([state, commands] { propose_service_agreement(state, commands); },
                       ui::prevent_default)(
                ui::el("h3").cls("text-lg font-semibold")("Submit service agreement"),
                agreement_field("mt-5 block text-sm font-medium", "Team share of net order revenue (%)",
                                ui::el("input")
                                    .cls("mt-2 w-full rounded-xl border border-stone-300 px-4 py-3")
                                    .attr("type", "number")
                                    .attr("min", "0")
                                    .attr("max", "100")
                                    .attr("step", "0.01"),
                                state.agreement_share_percent),
                agreement_field("mt-4 block text-sm font-medium", "Monthly service fee (USD)",
                                ui::el("input")
                                    .cls("mt-2 w-full rounded-xl border border-stone-300 px-4 py-3")
                                    .attr("type", "number")
                                    .attr("min", "0")
                                    .attr("step", "0.01"),
                                state.agreement_monthly_fee),
                agreement_field("mt-4 block text-sm font-medium", "Service scope and terms",
                                ui::el("textarea")
                                    .cls("mt-2 min-h-28 w-full rounded-xl border border-stone-300 px-4 py-3")
                                    .attr("minlength", "10")
                                    .attr("maxlength", "2000")
                                    .flag("required"),
                                state.agreement_terms),
                ui::el("div").cls("mt-6 flex justify-end gap-3")(
                    ui::el("button")
                        .cls("px-4 py-2 text-sm text-stone-500")
                        .attr("type", "button")
                        .on_click(close)("Cancel"),
                    ui::el("button")
                        .cls("rounded-lg bg-[#173f30] px-4 py-2 text-sm text-white")
                        .attr("type", "submit")("Submit"))),
        close);
}

} // namespace

// Must be called again whenever one of the signals or the prompts change, since the choice of
// dialogs is made afresh from them on each call.
ui::Node render_chat_dialogs(ChatState const& state, ChatPrompts const& prompts,
                             workspace::ConversationCommands const& commands,
                             InvitationOffered const& offered) {
    // An invitation answered meanwhile (the chat shows the outcome) is no
    // longer asked about.
    auto const& pending = state.pending_invitation.get();
    // The pending invitation is compared by value with the ones still offered, and is dereferenced
    // only after the check that it is present. When it is not found the dialog is merely left out;
    // the signal itself is not cleared here.
    bool const asking =
        pending && std::ranges::find(prompts.invitations, *pending) != prompts.invitations.end();
    // The five conditions are independent, so several dialogs can be drawn at once. The invitation
    // uses z-30 and the others z-40, so any of them lies above it. A closed dialog leaves
    // ui::nothing() in its place, which keeps the order of the five fixed.
    return ui::fragment(state.members_open.get() ? member_list(state) : ui::nothing(),
                        asking ? invitation_answer(state, *pending, commands, offered) : ui::nothing(),
                        state.catalog_open.get() ? category_catalog(state, prompts, commands) : ui::nothing(),
                        state.manager_selection_open.get() ? manager_selection(state, prompts, commands)
                                                           : ui::nothing(),
                        state.agreement_form_open.get() ? agreement_form(state, commands) : ui::nothing());
}

} // namespace storvane::conversations
