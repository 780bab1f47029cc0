/*
 * Shows one certification's conversation to the reviewer: the history, a composer and the two
 * decision buttons. A page loader fills the signals of ReviewState and fills them again after
 * projection changes, and the render turns the messages into bubbles through AdminMessageBubble.
 * Composer and decision buttons appear while the application is under review and assigned to the
 * current administrator. A sent text is not put into the history here; it shows once a load finds
 * it in the database.
 */
#include "admin_workspace/CertificationConversation.h"

#include <algorithm>

#include "admin_workspace/AdminLabels.h"
#include "conversations/CertificationApplicationBubble.h"
#include "conversations/MemberRoleLabel.h"
#include "database/ConversationQueries.h"
#include "ui/Hooks.h"
#include "ui/Icon.h"
#include "uuid/TimeOrdered.h"
#include "workspace/ConversationCommands.h"
#include "workspace/PageLoader.h"
#include "workspace/TextInput.h"
#include "workspace/TimeText.h"
#include "workspace/WorkspaceContexts.h"

namespace storvane::admin_workspace {

namespace {

namespace content = domain::message_content;

// The signals between the loader, which writes them, and the render, which reads them. The struct
// is copied into the loader's coroutine, and the copies refer to the same signals.
struct ReviewState {
    ui::Signal<std::vector<domain::VisibleMessage>> messages;
    ui::Signal<std::vector<database::ConversationMember>> members;
    // Starts true and turns false after the first pass. Later passes never raise it again, so the
    // history stays on screen while it is read anew.
    ui::Signal<bool> loading;
};

// Reads the messages, then the members, each kept as it was when its read
// fails (with its own toast), and ends the loading state; again after every
// change of the conversations or their members. Marks nothing read.
boost::asio::awaitable<void> load_review_conversation(ReviewState state, database::Database database,
                                                      std::shared_ptr<toast::ToastSink> toasts,
                                                      std::int64_t conversation_id,
                                                      database::ProjectionChangeReceiver changes) {
    // Not run here but handed to follow_projection_changes, which repeats it. It captures by copy,
    // so it does not depend on the variables of this function.
    auto pass = [=]() -> boost::asio::awaitable<void> {
        auto read_messages = [conversation_id](sqlite::Connection& connection) {
            return database::load_conversation_messages(connection, conversation_id);
        };
        auto messages = co_await database.run(read_messages);
        if (messages)
            state.messages.set(std::move(*messages));
        else
            toasts->push("Unable to load the review conversation: " + messages.error().message);
        auto read_members = [conversation_id](sqlite::Connection& connection) {
            return database::load_conversation_members(connection, conversation_id);
        };
        auto members = co_await database.run(read_members);
        if (members)
            state.members.set(std::move(*members));
        else
            toasts->push("Unable to load conversation members: " + members.error().message);
        // Reached after failed reads too; otherwise one failure on the first pass would leave the
        // loading text on screen.
        state.loading.set(false);
    };
    auto cycle = workspace::follow_projection_changes(std::move(changes), std::move(pass));
    co_await std::move(cycle);
}

// Joins name and role with a dot. A message without an author is from the system, and so is, for
// this label, one whose author is not among the members, as happens while these are not loaded. A
// member without a profile becomes "Member" followed by the role.
std::string sender_label(domain::VisibleMessage const& message,
                         std::vector<database::ConversationMember> const& members) {
    if (!message.author_user_id) return "System";
    auto member = std::ranges::find(members, *message.author_user_id, &database::ConversationMember::user_id);
    if (member == members.end()) return "System";
    return (member->profile ? member->profile->display_name : std::string("Member")) + " · " +
           std::string(conversations::member_role_label(member->metadata.role));
}

// Takes the first member with the reviewer role. The result is empty while the members are not
// loaded, and texts then all stand on the left.
std::optional<uuid::Uuid> find_reviewer(std::vector<database::ConversationMember> const& members) {
    // The role sits inside the metadata, which a single member pointer cannot reach, hence the
    // lambda as projection.
    auto reviewer =
        std::ranges::find(members, domain::ConversationMemberRole::certification_reviewer,
                          [](database::ConversationMember const& member) { return member.metadata.role; });
    if (reviewer == members.end()) return std::nullopt;
    return reviewer->user_id;
}

// A decision card, always on the reviewer's side.
ui::Node decision_bubble(std::string const& caption, ui::Node card) {
    return ui::el("div").cls("flex justify-end")(ui::el("div").cls("max-w-[75%]")(
        ui::el("p").cls("mb-1 text-right text-[11px] text-stone-400")(caption), std::move(card)));
}

} // namespace

// A centred line without sender or time, for events that belong to neither side.
ui::Node SystemBubble(SystemBubbleProps const& props) {
    return ui::el("div").cls("flex justify-center")(
        ui::el("p").cls("rounded-full bg-stone-200/70 px-4 py-2 text-xs text-stone-500")(props.text));
}

// Tries the content types one after the other, and the first match returns its bubble.
ui::Node AdminMessageBubble(AdminMessageBubbleProps const& props) {
    auto const& message = props.message;
    auto const sender = sender_label(message, props.members);
    // The year is left out: 14:05 UTC on the 9th of March reads "03-09 14:05".
    auto const time = workspace::format_utc(message.created_at, "%m-%d %H:%M");
    auto const caption = sender + " · " + time;
    if (auto const* created = std::get_if<content::ProviderCertificationCreated>(&message.content))
        return ui::component<conversations::CertificationApplicationBubble>(
            {sender, time, created->application});
    // The type alone decides here, as nothing from the content is shown.
    if (std::holds_alternative<content::ProviderCertificationReviewStarted>(message.content))
        return ui::component<SystemBubble>(
            {"An administrator claimed the application and started the review"});
    if (std::holds_alternative<content::ProviderCertificationApproved>(message.content))
        return decision_bubble(
            caption,
            ui::el("div").cls("rounded-2xl rounded-br-md border border-emerald-200 bg-emerald-50 px-5 py-4")(
                ui::el("p").cls("text-sm font-semibold text-emerald-900")("Certification approved"),
                ui::el("p").cls("mt-2 text-sm text-emerald-800")(
                    "This provider qualification is now active.")));
    // Needs the content itself, because the reason is shown. Its line breaks are kept by the
    // whitespace-pre-line class.
    if (auto const* rejected = std::get_if<content::ProviderCertificationRejected>(&message.content))
        return decision_bubble(
            caption, ui::el("div").cls("rounded-2xl rounded-br-md border border-red-200 bg-red-50 px-5 py-4")(
                         ui::el("p").cls("text-sm font-semibold text-red-800")("Certification rejected"),
                         ui::el("p").cls("mt-2 whitespace-pre-line text-sm leading-6 text-red-700")(
                             rejected->reason)));
    if (auto const* text = std::get_if<content::ConversationTextSent>(&message.content)) {
        // A text counts as own when the conversation's reviewer wrote it, whoever is looking at
        // it. With reviewer 12, a text by user 12 stands on the right and one by user 30 on the
        // left. Both optionals are tested before they are read, since reading an empty one is
        // undefined.
        bool const own =
            message.author_user_id && props.reviewer_id && *message.author_user_id == *props.reviewer_id;
        if (own)
            return ui::el("div").cls("flex justify-end")(ui::el("div").cls("max-w-[75%]")(
                ui::el("p").cls("mb-1 text-right text-[11px] text-stone-400")(caption),
                ui::el("div").cls("whitespace-pre-wrap rounded-2xl rounded-br-md bg-[#173f30] px-4 py-3 "
                                  "text-sm leading-6 text-white [overflow-wrap:anywhere]")(text->text)));
        return ui::el("div").cls("flex justify-start")(ui::el("div").cls("max-w-[75%]")(
            ui::el("p").cls("mb-1 text-[11px] text-stone-400")(caption),
            ui::el("div").cls(
                "whitespace-pre-wrap rounded-2xl rounded-bl-md border border-stone-200 "
                "bg-white px-4 py-3 text-sm leading-6 text-stone-700 [overflow-wrap:anywhere]")(text->text)));
    }
    // Content of another kind draws nothing, so it leaves no stray bubble in the history.
    return ui::nothing();
}

// The hooks stand before the first branch, so they run in the same order whether or not the review
// is writable. The branches below use just what the hooks returned.
ui::Node CertificationConversation(CertificationConversationProps const& props) {
    auto const& certification = props.certification;
    auto const database = workspace::use_database();
    auto const client = workspace::use_message_client();
    auto const toasts = workspace::use_toasts();
    auto const tasks = ui::use_tasks();
    // Loading begins as true, so the first render shows the loading text rather than an empty
    // history.
    ReviewState const state{ui::use_signal(std::vector<domain::VisibleMessage>()),
                            ui::use_signal(std::vector<database::ConversationMember>()),
                            ui::use_signal(true)};
    auto const composer_text = ui::use_signal(std::string());
    auto const sending = ui::use_signal(false);
    auto const decision_dialog = ui::use_signal(DecisionDialog::none);
    // Held here and not in the dialog, which is mounted just while it is open; closing the dialog
    // therefore does not by itself discard a typed reason.
    auto const rejection_reason = ui::use_signal(std::string());
    // Members are followed as well as conversations, because names, roles and the side of a text
    // depend on them. The conversation id is copied in; the shell keys this component by
    // certification, so another application brings a new component with its own loader.
    workspace::use_page_loader(
        {database::ProjectionTopic::Conversations, database::ProjectionTopic::ConversationMembers},
        [state, database, toasts,
         conversation_id = certification.conversation_id](database::ProjectionChangeReceiver changes) {
            return load_review_conversation(state, database, toasts, conversation_id, std::move(changes));
        });

    auto const& members = state.members.get();
    auto const reviewer_id = find_reviewer(members);
    // Both conditions are needed: an approved application is read-only even for its reviewer, and
    // one under review is read-only for an administrator it is not assigned to.
    bool const writable = certification.status == domain::CertificationStatus::reviewing &&
                          certification.assigned_to_current_admin;

    ui::Node history;
    if (state.loading.get()) {
        history = ui::el("p").cls("py-16 text-center text-sm text-stone-400")("Loading review history…");
    } else {
        // Each bubble is keyed by its message id, so after a reload it is matched with the same
        // message and not with the same position.
        std::vector<ui::Node> bubbles;
        for (auto const& message : state.messages.get())
            bubbles.push_back(ui::component<AdminMessageBubble>({message, members, reviewer_id})
                                  .key(message.id.to_string()));
        history = ui::el("div").cls("mx-auto flex max-w-3xl flex-col gap-4")(std::move(bubbles));
    }

    ui::Node footer;
    if (writable) {
        auto submit = [composer_text, sending, client, toasts, tasks,
                       conversation_id = certification.conversation_id] {
            // The raw text is kept beside the trimmed one. For "  ok " the message carries "ok",
            // while the later comparison with the field needs the text as it was typed.
            auto const typed = composer_text.peek();
            auto const text = std::string(workspace::trim_white_space(typed));
            // Repeats the test of the send button, as a submit can arrive before the disabled
            // button is drawn.
            if (text.empty() || sending.peek()) return;
            // Set before the task is spawned, so that a second submit is stopped at once.
            sending.set(true);
            tasks.spawn([composer_text, sending, client, toasts, conversation_id, typed,
                         text]() -> boost::asio::awaitable<void> {
                // The id is made per submit, so a text sent again after a failure goes out as a
                // new message.
                domain::OutgoingMessage message{uuid::new_time_ordered(),
                                                domain::client_message_content::SendConversationText{text}};
                auto posting = workspace::post_command(client, toasts, conversation_id, std::move(message));
                bool const accepted = co_await std::move(posting);
                // Text typed while the message was on its way stays.
                if (accepted && composer_text.peek() == typed) composer_text.set(std::string());
                // Cleared after a failure as well. The text is then still in the field and can be
                // sent again.
                sending.set(false);
            });
        };
        auto const& typed = composer_text.get();
        // Trims as submit does, so a field of spaces disables the button just as submit would
        // ignore it.
        bool const can_send = !sending.get() && !workspace::trim_white_space(typed).empty();
        footer = ui::el("div").cls("shrink-0 border-t border-stone-200 bg-white px-8 py-4")(
            ui::el("form")
                .cls("mx-auto flex max-w-3xl items-end gap-3")
                .on_submit(std::move(submit), ui::prevent_default)(
                    ui::el("textarea")
                        .cls("max-h-32 min-h-11 flex-1 resize-y rounded-xl border border-stone-300 px-4 py-3 "
                             "text-sm outline-none focus:border-emerald-700")
                        .attr("placeholder", "Message the applicant…")
                        .attr("maxlength", "4000")
                        .value(typed)
                        .on_input(
                            [composer_text](ui::Event const& event) { composer_text.set(event.value); }),
                    ui::el("button")
                        .cls("flex h-11 w-11 items-center justify-center rounded-xl bg-[#173f30] text-white "
                             "disabled:opacity-40")
                        .attr("type", "submit")
                        .attr("title", "Send")
                        .flag("disabled", !can_send)(ui::icon("send", 18))));
    } else {
        footer = ui::el("p").cls(
            "shrink-0 border-t border-stone-200 bg-stone-50 px-8 py-4 text-center text-xs text-stone-400")(
            "This application is complete. The conversation is read-only.");
    }

    // Read once, so whether a dialog is shown and which decision it offers come from the same
    // value. The dialog also gets the signal itself, the reason and on_changed, which in this
    // shell reloads the list. An application that comes back approved or rejected then makes
    // writable false, which removes the decision buttons and the composer.
    auto const dialog = decision_dialog.get();
    return ui::fragment(
        ui::el("header").cls(
            "flex h-16 shrink-0 items-center justify-between border-b border-stone-200 bg-white px-8")(
            ui::el("div").cls("flex items-center gap-3")(
                ui::el("button")
                    .cls("flex h-9 w-9 items-center justify-center rounded-lg text-stone-500 "
                         "hover:bg-stone-100")
                    .attr("title", "Back to applications")
                    .on_click([on_back = props.on_back] { on_back(); })(ui::icon("arrow-left", 19)),
                ui::el("div")(
                    ui::el("p").cls("text-sm font-medium")("Provider certification #" +
                                                           std::to_string(certification.certification_id)),
                    ui::el("p").cls("mt-0.5 text-xs text-stone-400")(
                        certification.applicant.display_name + " · " +
                        std::string(certification_status_label(certification.status))))),
            writable ? ui::Node(ui::el("div").cls("flex gap-2")(
                           ui::el("button")
                               .cls("rounded-lg border border-red-200 px-4 py-2 text-xs font-medium "
                                    "text-red-700 hover:bg-red-50")
                               .on_click([decision_dialog] { decision_dialog.set(DecisionDialog::reject); })(
                                   "Reject"),
                           ui::el("button")
                               .cls("rounded-lg bg-[#173f30] px-4 py-2 text-xs font-medium text-white")
                               .on_click([decision_dialog] { decision_dialog.set(DecisionDialog::approve); })(
                                   "Approve certification")))
                     : ui::nothing()),
        ui::el("div")
            .cls("min-h-0 flex-1 overflow-y-auto px-8 py-6")
            .flag(ui::follow_end)(std::move(history)),
        std::move(footer),
        dialog == DecisionDialog::none
            ? ui::nothing()
            : ui::component<ReviewDecisionDialog>({dialog == DecisionDialog::approve,
                                                   certification.conversation_id, decision_dialog,
                                                   rejection_reason, props.on_changed}));
}

} // namespace storvane::admin_workspace
