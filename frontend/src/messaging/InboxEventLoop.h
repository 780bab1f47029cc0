#pragma once

#include <functional>
#include <memory>

#include <boost/asio/awaitable.hpp>

#include "messaging/MessageClient.h"
#include "toast/ToastSink.h"

namespace storvane::messaging {

// Keeps the local database in step with the service for as long as a
// workspace is shown. Each cycle runs a pass, opens the inbox WebSocket
// with the session token, runs a pass once connected and one after every
// text or binary frame (never reading its content, one frame at a time).
// When the connection fails or closes, or a pass after connecting fails,
// it drops the connection and starts the next cycle after the client's
// reconnect delay.
//
// Errors become toasts, one per failure streak: after a toast, further
// failures stay silent until a cycle opens with a successful pass.
// `first_pass_done` is called once, after the first opening pass, whether
// it succeeded or not. When the service refuses the session's token to a
// pass or to the inbox handshake (401 or 403), the loop calls
// `session_refused` instead of showing a toast, and ends. Toasts and the
// calls happen on the loop's executor.
//
// Never ends on its own: cancel the awaiting coroutine to stop it, at
// whatever it waits for; a pass it runs then stops as `trigger_sync` says.
boost::asio::awaitable<void> run_inbox_event_loop(MessageClient client,
                                                  std::shared_ptr<toast::ToastSink> toasts,
                                                  std::move_only_function<void()> first_pass_done,
                                                  std::move_only_function<void()> session_refused);

} // namespace storvane::messaging
