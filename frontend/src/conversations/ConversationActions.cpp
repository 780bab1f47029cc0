#include "conversations/ConversationActions.h"

#include <cmath>
#include <limits>

#include "messaging/SendClientMessage.h"
#include "workspace/TextInput.h"

namespace storvane::conversations {

namespace command = domain::client_message_content;

namespace {

// Sends `content` under the id `kept` holds for it at the click (the one of
// an earlier failed send of the same command, else a new one); hands the
// outcome to `finished` (which says why it failed, as it sees fit) and, on
// success, lets the next command have a new id.
template <class Finished>
void send_with_kept_id(workspace::ConversationCommands const& commands,
                       ui::Signal<workspace::RetryMessageId> kept, domain::ClientMessageContent content,
                       Finished finished) {
    auto const message_id = workspace::retry_id_for(kept, content);
    commands.tasks.spawn([client = commands.client, conversation_id = commands.conversation_id, kept,
                          message_id, content = std::move(content),
                          finished = std::move(finished)]() -> boost::asio::awaitable<void> {
        auto sending = messaging::send_client_message(client, conversation_id, {message_id, content});
        auto const sent = co_await std::move(sending);
        finished(sent);
        if (sent) workspace::retry_id_accepted(kept, message_id);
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
                      [state, typed, toasts = commands.toasts](messaging::SendStatus const& sent) {
                          if (!sent) toasts->push(sent.error().message);
                          if (sent && state.message_text.peek() == typed)
                              state.message_text.set(std::string());
                          state.sending_message.set(false);
                      });
}

void send_invitation_response(ChatState const& state, workspace::ConversationCommands const& commands,
                              PendingInvitation invitation, bool accept, InvitationOffered const& offered) {
    state.invitation_answers_sending.update([](int& sending) { ++sending; });
    send_with_kept_id(commands, state.invitation_response_id,
                      command::RespondToStoreTeamInvitation{invitation.invitation_message_id, accept},
                      [pending = state.pending_invitation, sending = state.invitation_answers_sending,
                       toasts = commands.toasts, offered, invitation](messaging::SendStatus const& sent) {
                          sending.update([](int& count) { --count; });
                          if (sent)
                              pending.set(std::nullopt);
                          else if (offered(invitation))
                              toasts->push(sent.error().message);
                          // Else the answer was applied all the same (a reply that came
                          // too late): the chat shows it, and a "Try again" beside it
                          // would ask for a second answer.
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
