/*
 * Draws one conversation and connects its controls to the commands. A render reads the signals
 * that the loaders fill, finds the viewer among the members, derives the available actions and
 * reduces them to prompts, which decide the footer's controls and are handed to the dialogs.
 * Clicks either set a signal, which opens a dialog, or send a command directly. Header, message
 * area, footer and dialogs share the one ChatState made at the top of the render.
 */
#include "conversations/ConversationChat.h"

#include <algorithm>

#include "conversations/ChatDialogs.h"
#include "conversations/ChatLoader.h"
#include "conversations/ChatState.h"
#include "conversations/ConversationActions.h"
#include "conversations/MessageBubble.h"
#include "ui/Component.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "workspace/TextInput.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::conversations {

namespace command = domain::client_message_content;

namespace {

// Three outcomes, tested in this order: still loading, no messages, the bubbles. The loading flag
// comes first because the list is also empty before the first load, when "No messages yet" would
// be premature. Later passes don't set the flag again, so the shown messages stay in place while
// they are reread.
ui::Node message_area(ChatState const& state, stores::ConversationChatProps const& props,
                      ui::Callback<void(ui::Event const&)> const& open_catalog) {
    if (state.loading_messages.get())
        return ui::el("p").cls("text-center text-sm text-stone-400")("Loading messages…");
    auto const& messages = state.messages.get();
    if (messages.empty())
        return ui::el("div").cls("flex min-h-64 items-center justify-center text-sm text-stone-400")(
            "No messages yet");
    return ui::el("div").cls("mx-auto flex max-w-3xl flex-col gap-4")(render_message_bubbles(
        messages, state.current_user_id.get(), state.members.get(), props.contacts, open_catalog));
}

// Returns the element rather than a finished node, so that the caller can still attach its click
// handler.
ui::Element prompt_button(std::string_view label) {
    return ui::el("button").cls("rounded-lg border border-emerald-700 px-3 py-2 text-xs font-medium "
                                "text-emerald-800 hover:bg-emerald-50")(label);
}

// Builds three parts: a row of action buttons, the invitation buttons and the composer. The last
// two stay default nodes unless their prompt is there. The caller asks for a footer only when the
// conversation is open and at least one prompt is set.
ui::Node footer(ChatState const& state, ChatPrompts const& prompts,
                workspace::ConversationCommands const& commands) {
    std::vector<ui::Node> actions;
    // This button and the next two send nothing: they set the signal that shows their dialog, and
    // the command is left to the dialog.
    if (prompts.catalog_message_id)
        actions.emplace_back(
            prompt_button("Confirm product categories").on_click([open = state.catalog_open] {
                open.set(true);
            }));
    if (prompts.manager_selection)
        actions.emplace_back(
            prompt_button("Select operations manager").on_click([open = state.manager_selection_open] {
                open.set(true);
            }));
    if (prompts.can_propose)
        actions.emplace_back(
            prompt_button("Submit service agreement").on_click([open = state.agreement_form_open] {
                open.set(true);
            }));
    // Both buttons answer the same proposal and differ only in the final flag, false to return it
    // and true to accept it. Each handler holds its own copy of the id, so a click answers the
    // proposal its button was drawn for, not one that a later render finds.
    if (auto const proposal = prompts.proposal_message_id) {
        actions.emplace_back(ui::el("button")
                                 .cls("rounded-lg border border-red-200 px-3 py-2 text-xs text-red-700")
                                 .on_click([commands, proposal = *proposal] {
                                     workspace::send_store_command(
                                         commands, command::RespondToStoreServiceAgreement{proposal, false});
                                 })("Return agreement"));
        actions.emplace_back(ui::el("button")
                                 .cls("rounded-lg bg-[#173f30] px-3 py-2 text-xs font-medium text-white")
                                 .on_click([commands, proposal = *proposal] {
                                     workspace::send_store_command(
                                         commands, command::RespondToStoreServiceAgreement{proposal, true});
                                 })("Accept service agreement"));
    }
    if (prompts.can_activate)
        actions.emplace_back(ui::el("button")
                                 .cls("rounded-lg bg-[#173f30] px-3 py-2 text-xs font-medium text-white")
                                 .on_click([commands] {
                                     workspace::send_store_command(commands, command::ActivateStore{});
                                 })("Activate store"));

    ui::Node invitations;
    if (!prompts.invitations.empty()) {
        std::vector<ui::Node> buttons;
        // One button per invitation, so invitations for stores 3 and 8 give two. A click only
        // stores the invitation as pending, which shows the answer dialog; accepting or declining
        // happens there.
        for (auto const& invitation : prompts.invitations)
            buttons.emplace_back(
                ui::el("button")
                    .cls("rounded-lg border border-emerald-700 px-3 py-2 text-xs font-medium "
                         "text-emerald-800 hover:bg-emerald-50")
                    .on_click([pending = state.pending_invitation, invitation] { pending.set(invitation); })(
                        "Respond to store #" + std::to_string(invitation.store_id) + " invitation"));
        invitations = ui::el("div").cls("mb-3 flex flex-wrap gap-2")(std::move(buttons));
    }

    ui::Node composer;
    if (prompts.can_send) {
        auto const& text = state.message_text.get();
        // The same two conditions make send_message_text return without sending, so the button is
        // disabled exactly when a submit would do nothing. A text of spaces alone counts as empty,
        // since it is trimmed first.
        bool const blocked = state.sending_message.get() || workspace::trim_white_space(text).empty();
        // The form's default action is prevented because a browser would otherwise submit the form
        // itself and load a page in place of the chat. The textarea shows the signal's text and
        // writes each input back to it, which is how clearing the signal after a successful send
        // empties the field.
        composer =
            ui::el("form")
                .cls("mx-auto flex max-w-3xl items-end gap-3")
                .on_submit([state, commands] { send_message_text(state, commands); }, ui::prevent_default)(
                    ui::el("textarea")
                        .cls("max-h-32 min-h-11 flex-1 resize-y rounded-xl border border-stone-300 bg-white "
                             "px-4 py-3 text-sm outline-none focus:border-emerald-700")
                        .attr("maxlength", "4000")
                        .attr("placeholder", "Write a message…")
                        .value(text)
                        .on_input([message_text = state.message_text](ui::Event const& event) {
                            message_text.set(event.value);
                        }),
                    ui::el("button")
                        .cls("flex h-11 w-11 items-center justify-center rounded-xl bg-[#173f30] text-white "
                             "disabled:opacity-40")
                        .attr("type", "submit")
                        .attr("title", "Send")
                        .flag("disabled", blocked)(ui::icon("send", 18)));
    }
    // The row of action buttons is present even when it holds none, for instance when the viewer
    // can only send text.
    return ui::el("footer").cls("shrink-0 border-t border-stone-200 bg-white px-6 py-4")(
        ui::el("div").cls("mx-auto mb-3 flex max-w-3xl flex-wrap gap-2")(std::move(actions)),
        std::move(invitations), std::move(composer));
}

} // namespace

// The hooks run unconditionally at every render, including the one for `offered` further down;
// keep new ones out of branches and early returns.
ui::Node ConversationChat(stores::ConversationChatProps const& props) {
    auto const state = use_chat_state();
    auto const& conversation = props.conversation;
    // The loaders keep the id of the first render: another conversation is
    // another chat.
    use_chat_loaders(state, ui::use_once([&] { return conversation.conversation_id; }));
    // Bundles what a send needs, so that the footer and the dialogs address the same conversation
    // and report to the same toasts.
    workspace::ConversationCommands const commands{ui::use_tasks(), workspace::use_message_client(),
                                                   workspace::use_toasts(), conversation.conversation_id};
    // One identity for the life of the chat, so that the bubbles' props stay equal.
    auto const open_catalog = ui::use_callback<void(ui::Event const&)>(
        [open = state.catalog_open](ui::Event const&) { open.set(true); });

    auto const& members = state.members.get();
    auto const& current_user_id = state.current_user_id.get();
    auto const viewer = viewer_membership(members, current_user_id);
    std::vector<domain::ConversationAction> actions;
    // Without a viewer the list stays empty, so no prompt appears until both the members and the
    // user id are loaded. A viewer is found only when there is an id, which is what allows
    // `*current_user_id` here.
    if (viewer)
        actions = domain::available_conversation_actions(
            conversation.subject, *viewer, conversation.context.active_interactions, props.viewer_role,
            *current_user_id, conversation.is_closed);
    auto const prompts = chat_prompts(actions);
    // Holds a copy of this render's invitations. The invitation answer asks it after a failed
    // send: if the invitation has left the list by then, the answer is taken as applied and no
    // error is toasted. Message id and store id must both match.
    auto const offered = ui::use_callback<bool(PendingInvitation const&)>(
        [invitations = prompts.invitations](PendingInvitation const& invitation) {
            return std::ranges::find(invitations, invitation) != invitations.end();
        });

    auto section =
        conversation.is_closed
            ? ui::el("section").cls("relative flex h-full min-h-0 flex-col bg-stone-100 text-stone-500")
            : ui::el("section").cls("relative flex h-full min-h-0 flex-col bg-[#f7f8f5]");
    // A closed conversation gets no footer, whatever the prompts say. The dialogs come last so
    // that they are drawn over the rest of the section.
    return std::move(section)(
        ui::el("header").cls(
            "flex h-16 shrink-0 items-center justify-between border-b border-stone-200 bg-white px-6")(
            ui::el("div").cls("min-w-0")(ui::el("h2").cls("truncate text-sm font-semibold")(
                                             chat_title(conversation, viewer, props.contacts)),
                                         ui::el("p").cls("mt-1 text-xs text-stone-400")(
                                             conversation.is_closed
                                                 ? std::string("Conversation closed · History is read-only")
                                                 : std::to_string(members.size()) + " members")),
            ui::el("div").cls("flex items-center gap-2")(
                ui::el("button")
                    .cls("flex items-center gap-2 rounded-lg border border-stone-200 px-3 py-2 text-xs "
                         "text-stone-600 hover:border-emerald-700")
                    .on_click([open = state.members_open] {
                        // Toggles, unlike the prompt buttons, which only open: a second click on
                        // "Members" hides the list again.
                        open.update([](bool& shown) { shown = !shown; });
                    })(ui::icon("users", 16), "Members"))),
        ui::el("div")
            .cls("min-h-0 flex-1 overflow-y-auto px-6 py-5")
            .flag(ui::follow_end)(message_area(state, props, open_catalog)),
        !conversation.is_closed && prompts.any() ? footer(state, prompts, commands) : ui::nothing(),
        render_chat_dialogs(state, prompts, commands, offered));
}

// Wraps the render function in a component instead of calling it, as its hooks need a component to
// keep their signals in between renders.
ui::Node mount_conversation_chat(stores::ConversationChatProps props) {
    return ui::component<ConversationChat>(std::move(props));
}

} // namespace storvane::conversations
