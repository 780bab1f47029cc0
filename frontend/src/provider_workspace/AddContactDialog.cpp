/*
 * Draws the modal form for adding a contact and carries its submission through. The submit handler
 * checks the typed UUID, sends an action to the contact coroutine and spawns a task that waits for
 * the bool answer. That coroutine sets the busy flag read here, so the form disables its buttons
 * without setting a flag itself. Success retires the message id, empties the field and closes the
 * dialog; a failure leaves text and id in place for another try.
 */
#include "provider_workspace/AddContactDialog.h"

#include "provider_workspace/AccountCommands.h"
#include "ui/Hooks.h"
#include "workspace/ModalDialog.h"
#include "workspace/RetryMessageId.h"
#include "workspace/TextInput.h"

namespace storvane::provider_workspace {

namespace {

// Lambdas capture copies of these handles, so a write from the waiting task reaches the same state
// that the form shows.
struct DialogState {
    ui::Signal<workspace::RetryMessageId> message_id;
    ui::Signal<std::string> contact_id_text;
    ui::Signal<std::optional<std::string>> error_text;
};

void submit_contact(DialogState const& state, ui::Signal<bool> const& open,
                    ui::Coroutine<ContactMutationAction> const& contacts, ui::TaskScope const& tasks) {
    // Trimming lets an id pasted with white space around it still parse.
    auto parsed = uuid::Uuid::parse(workspace::trim_white_space(state.contact_id_text.peek()));
    if (!parsed) {
        state.error_text.set("Enter a valid UUID.");
        return;
    }
    state.error_text.set(std::nullopt);
    auto [reply, answer] = ui::oneshot<bool>();
    domain::ClientMessageContent content = domain::client_message_content::AddProviderContact{*parsed};
    // Taken before `content` is moved into the action. Submitting the same UUID again after a
    // failure yields the same id, a different UUID another one.
    auto const message_id = workspace::retry_id_for(state.message_id, content);
    // When the send fails, nobody will answer, so no waiting task is started and the dialog stays
    // open.
    if (!contacts.send({std::move(content), message_id, std::move(reply)})) return;
    tasks.spawn(
        [state, open, message_id, answer = std::move(answer)]() mutable -> boost::asio::awaitable<void> {
            auto accepted = co_await answer.wait();
            // The outer test covers a wait that ends without an answer, the inner one a post that
            // was not accepted.
            if (!accepted || !*accepted) co_return;
            workspace::retry_id_accepted(state.message_id, message_id);
            state.contact_id_text.set(std::string());
            // Sets the signal directly, not through the DialogClose below, whose busy check is
            // meant for closing by the user.
            open.set(false);
        });
}

} // namespace

ui::Node AddContactDialog(AddContactDialogProps const& props) {
    DialogState const state{ui::use_signal([] { return workspace::RetryMessageId(); }),
                            ui::use_signal(std::string()), ui::use_signal(std::optional<std::string>())};
    auto const& mutations = ui::use_context<ContactMutationsContext>();
    auto const contacts = ui::use_context<ui::Coroutine<ContactMutationAction>>();
    auto const tasks = ui::use_tasks();
    bool const busy = mutations.busy.get();
    auto const& error = state.error_text.get();
    auto const open = props.open;

    // Peeks at the live flag when asked, since `busy` above is merely its value from when the form
    // was drawn.
    workspace::DialogClose const close([open] { open.set(false); },
                                       [busy_flag = mutations.busy] { return busy_flag.peek(); });
    return workspace::modal_dialog(
        ui::el("div").cls("absolute inset-0 z-40 flex items-center justify-center bg-black/30 px-6"),
        ui::el("form")
            .cls("w-full max-w-md rounded-2xl bg-white p-6 shadow-xl")
            .on_submit([state, open, contacts, tasks] { submit_contact(state, open, contacts, tasks); },
                       ui::prevent_default)(
                ui::el("h3").cls("text-lg font-semibold")("Add contact"),
                ui::el("p").cls("mt-2 text-sm leading-6 text-stone-500")(
                    "Enter the other person's UUID. An existing contact conversation will be reused."),
                ui::el("label").cls("mb-2 mt-6 block text-sm font-medium")("UUID"),
                ui::el("input")
                    .cls("w-full rounded-xl border border-stone-300 bg-white px-4 py-3 font-mono text-sm "
                         "outline-none transition focus:border-emerald-700 focus:ring-2 "
                         "focus:ring-emerald-700/10")
                    .attr("type", "text")
                    .attr("placeholder", "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx")
                    .flag("required")
                    .value(state.contact_id_text.get())
                    .on_input(
                        [text = state.contact_id_text](ui::Event const& event) { text.set(event.value); }),
                error ? ui::Node(ui::el("p").cls("mt-2 text-xs text-red-700")(*error)) : ui::nothing(),
                ui::el("div").cls("mt-7 flex justify-end gap-3")(
                    ui::el("button")
                        .cls("rounded-lg px-4 py-2 text-sm text-stone-500 hover:bg-stone-100")
                        .attr("type", "button")
                        .flag("disabled", busy)
                        .on_click(close)("Cancel"),
                    ui::el("button")
                        .cls("rounded-lg bg-[#173f30] px-4 py-2 text-sm font-medium text-white "
                             "disabled:opacity-60")
                        .attr("type", "submit")
                        .flag("disabled", busy)(busy ? "Adding…" : "Add"))),
        close);
}

} // namespace storvane::provider_workspace
