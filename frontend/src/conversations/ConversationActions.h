#pragma once

#include <cstdint>
#include <string_view>

#include "conversations/ChatState.h"
#include "domain/Store.h"
#include "ui/Callback.h"
#include "workspace/ConversationCommands.h"

// What the chat's controls do. One-click commands go through
// workspace::send_store_command (a new message id per click, failures
// toasted as the send reports them); the composer and the invitation answer
// keep the message id of a command until it succeeds, so that a retry of
// the same command repeats it (workspace::RetryMessageId).
namespace storvane::conversations {

// The composer's submit: sends the trimmed text under `next_message_id`
// unless it is empty or a text is already being sent. A success empties
// the composer, unless it was edited meanwhile, and makes the next id; a
// failure keeps both and toasts.
void send_message_text(ChatState const& state, workspace::ConversationCommands const& commands);

// Whether the chat still offers an answer to the invitation, as its latest
// render saw it.
using InvitationOffered = ui::Callback<bool(PendingInvitation const&)>;

// "Decline" and "Accept" of the invitation dialog: sends the answer under
// `invitation_response_id`. A success closes the dialog and makes the next
// id; a failure keeps both and toasts (the other answer, or an answer to
// another invitation, is another command with an id of its own), unless
// the invitation is no longer `offered` by then: the answer reached the
// service although its reply did not come back, and the chat shows it.
void send_invitation_response(ChatState const& state, workspace::ConversationCommands const& commands,
                              PendingInvitation invitation, bool accept, InvitationOffered const& offered);

// The agreement form's submit: sends the proposal built from the three
// fields and closes the form at once; the fields keep their texts.
void propose_service_agreement(ChatState const& state, workspace::ConversationCommands const& commands);

// A fee typed in dollars as cents: the whole text read as a decimal number
// (a text that is not one, and not-a-number, count as 0), raised to 0 when
// negative, times 100, rounded half away from zero, and held at the
// largest 64-bit value.
std::int64_t fee_input_to_minor(std::string_view text);

// The proposal the three fields describe; the terms go as typed.
domain::StoreServiceAgreement agreement_from_inputs(std::string_view share_percent,
                                                    std::string_view monthly_fee, std::string_view terms);

} // namespace storvane::conversations
