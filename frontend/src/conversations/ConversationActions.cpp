#include "conversations/ConversationActions.h"

#include "workspace/TextInput.h"

#include <cmath>
#include <limits>

namespace storvane::conversations {

namespace command = domain::client_message_content;

namespace {

// Sends `content` under the id `kept` holds for it at the click (the one of
// an earlier failed send of the same command, else a new one); on success
// runs `succeeded` and lets the next command have a new id, on failure
// toasts.
template <class Succeeded>
void send_with_kept_id(workspace::ConversationCommands const& commands,
                       ui::Signal<workspace::RetryMessageId> kept, domain::ClientMessageContent content,
                       Succeeded succeeded) {
    auto const message_id = workspace::retry_id_for(kept, content);
    commands.tasks.spawn([client = commands.client, toasts = commands.toasts,
                          conversation_id = commands.conversation_id, kept, message_id,
                          content = std::move(content),
                          succeeded = std::move(succeeded)]() -> boost::asio::awaitable<void> {
        auto posting = workspace::post_command(client, toasts, conversation_id, {message_id, content});
        bool const accepted = co_await std::move(posting);
        succeeded(accepted);
        if (accepted) workspace::retry_id_accepted(kept, message_id);
    });
}

} // namespace

void send_message_text(ChatState const& state, workspace::ConversationCommands const& commands) {
    auto const typed = state.message_text.peek();
    auto const text = workspace::trim_white_space(typed);
    if (text.empty() || state.sending_message.peek()) return;
    state.sending_message.set(true);
    // What was typed while the text was on its way is not the sent text:
    // it stays in the composer.
    send_with_kept_id(commands, state.next_message_id, command::SendConversationText{std::string(text)},
                      [state, typed](bool sent) {
                          if (sent && state.message_text.peek() == typed)
                              state.message_text.set(std::string());
                          state.sending_message.set(false);
                      });
}

void send_invitation_response(ChatState const& state, workspace::ConversationCommands const& commands,
                              PendingInvitation invitation, bool accept) {
    state.invitation_answers_sending.update([](int& sending) { ++sending; });
    send_with_kept_id(
        commands, state.invitation_response_id,
        command::RespondToStoreTeamInvitation{invitation.invitation_message_id, accept},
        [pending = state.pending_invitation, sending = state.invitation_answers_sending](bool sent) {
            sending.update([](int& count) { --count; });
            if (sent) pending.set(std::nullopt);
        });
}

void propose_service_agreement(ChatState const& state, workspace::ConversationCommands const& commands) {
    workspace::send_store_command(commands,
                                  command::ProposeStoreServiceAgreement{agreement_from_inputs(
                                      state.agreement_share_percent.peek(),
                                      state.agreement_monthly_fee.peek(), state.agreement_terms.peek())});
    state.agreement_form_open.set(false);
}

std::int64_t fee_input_to_minor(std::string_view text) {
    double dollars = 0;
    if (!workspace::read_decimal(text, dollars) || std::isnan(dollars) || dollars < 0) return 0;
    double const cents = std::round(dollars * 100);
    // 2^63 is the first double above every 64-bit value.
    if (cents >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(cents);
}

domain::StoreServiceAgreement agreement_from_inputs(std::string_view share_percent,
                                                    std::string_view monthly_fee, std::string_view terms) {
    return {workspace::percent_input_to_bps(share_percent), fee_input_to_minor(monthly_fee),
            std::string(terms)};
}

} // namespace storvane::conversations
