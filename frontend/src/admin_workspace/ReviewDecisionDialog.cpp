/*
 * Asks the administrator to confirm one review decision and posts it as a message to the
 * certification conversation. Which dialog is open and the reason text live in signals passed in
 * by the caller, so closing without a decision leaves the reason as it was; only the submitting
 * flag belongs to the dialog. Confirming sets that flag, fixes the decision and spawns a task that
 * posts it, and the flag holds back closing and a second confirm until the post has been answered.
 */
#include "admin_workspace/CertificationConversation.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "uuid/TimeOrdered.h"
#include "workspace/ConversationCommands.h"
#include "workspace/ModalDialog.h"
#include "workspace/TextInput.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::admin_workspace {

ui::Node ReviewDecisionDialog(ReviewDecisionDialogProps const& props) {
    auto const client = workspace::use_message_client();
    auto const toasts = workspace::use_toasts();
    auto const tasks = ui::use_tasks();
    auto const submitting = ui::use_signal(false);

    auto const dialog = props.decision_dialog;
    auto const reason = props.rejection_reason;
    // The send belongs to the dialog: closing it while the decision is on
    // its way would drop the list's reload after a decision that arrived.
    workspace::DialogClose const close([dialog] { dialog.set(DecisionDialog::none); },
                                       [submitting] { return submitting.peek(); });
    auto confirm = [props, client, toasts, tasks, submitting] {
        // Set before the task is spawned, so the dialog is already locked when the post starts.
        submitting.set(true);
        domain::ReviewDecision decision = domain::review_decision::Approve{};
        // The reason is read once, at the click, and copied into the task; typing in the textarea
        // while the post is under way does not change what is sent.
        if (!props.approve) decision = domain::review_decision::Reject{props.rejection_reason.peek()};
        tasks.spawn([props, client, toasts, submitting, decision]() -> boost::asio::awaitable<void> {
            // The id is made inside the task, so each confirm sends a message with an id of its
            // own, also when it repeats a refused decision.
            domain::OutgoingMessage message{
                uuid::new_time_ordered(),
                domain::client_message_content::ReviewProviderCertification{decision}};
            auto posting = workspace::post_command(client, toasts, props.conversation_id, std::move(message));
            // On a false result these steps are skipped: the dialog stays open with its reason,
            // and the caller is not told of a change.
            if (co_await std::move(posting)) {
                props.decision_dialog.set(DecisionDialog::none);
                props.rejection_reason.set(std::string());
                props.on_changed();
            }
            // Reached after either result, so a refused decision can be confirmed again or
            // cancelled.
            submitting.set(false);
        });
    };

    bool const busy = submitting.get();
    auto const& reason_text = reason.get();
    // Approving needs no text; a rejection needs at least one character that is not white space. A
    // reason of three spaces trims to nothing and keeps the button disabled. The trimmed text
    // serves this check only, and the reason is posted as typed.
    bool const confirmable = !busy && (props.approve || !workspace::trim_white_space(reason_text).empty());
    auto confirm_button =
        props.approve
            ? ui::el("button").cls("rounded-lg bg-[#173f30] px-4 py-2 text-sm text-white disabled:opacity-50")
            : ui::el("button").cls("rounded-lg bg-red-600 px-4 py-2 text-sm text-white disabled:opacity-50");
    char const* confirm_label = busy            ? "Submitting…"
                                : props.approve ? "Confirm approval"
                                                : "Confirm rejection";

    // The same `close` serves the cross, Cancel and the modal dialog itself, so its submitting
    // check covers each of them. The cross is not disabled while busy and relies on that check
    // alone.
    return workspace::modal_dialog(
        ui::el("div").cls("absolute inset-0 z-40 flex items-center justify-center bg-black/25 px-6"),
        ui::el("div").cls("w-full max-w-md rounded-2xl bg-white p-6 shadow-xl")(
            ui::el("div").cls("flex items-start justify-between gap-4")(
                ui::el("div")(
                    ui::el("h2").cls("text-lg font-semibold")(props.approve ? "Approve certification"
                                                                            : "Reject certification"),
                    ui::el("p").cls("mt-2 text-sm leading-6 text-stone-500")(
                        props.approve ? "This provider qualification will become active immediately."
                                      : "Explain the decision. The applicant will see the reason in this "
                                        "conversation.")),
                ui::el("button")
                    .cls("text-stone-400 hover:text-stone-700")
                    .attr("type", "button")
                    .on_click(close)(ui::icon("x", 19))),
            props.approve
                ? ui::nothing()
                : ui::Node(ui::el("textarea")
                               .cls("mt-5 min-h-28 w-full resize-y rounded-xl border border-stone-300 px-4 "
                                    "py-3 text-sm outline-none focus:border-red-500")
                               .attr("placeholder", "Reason for rejection")
                               .attr("maxlength", "1000")
                               .value(reason_text)
                               .on_input([reason](ui::Event const& event) { reason.set(event.value); })),
            ui::el("div").cls("mt-6 flex justify-end gap-3")(
                ui::el("button")
                    .cls("rounded-lg px-4 py-2 text-sm text-stone-500 hover:bg-stone-100")
                    .attr("type", "button")
                    .flag("disabled", busy)
                    .on_click(close)("Cancel"),
                std::move(confirm_button)
                    .attr("type", "button")
                    .flag("disabled", !confirmable)
                    .on_click(std::move(confirm))(confirm_label))),
        close);
}

} // namespace storvane::admin_workspace
